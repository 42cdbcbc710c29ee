// The actions behind the editor's buttons, the entry dialog's commit (typed values with their
// units, save-as through the library) and the keys and characters of text entry.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "editor/controls.h"
#include "editor/text_entry.h"
#include "library/favourites.h"
#include "library/options.h"
#include "library/platform/user_folder.h"
#include "library/program_library.h"
#include "params/param_registry.h"
#include "tests/editor/editor_fixture.h"

namespace velkor::test {
namespace {

// Reads the whole file through its stream buffer. A path that cannot be opened gives an empty
// string, so the later `find` checks fail instead of throwing.
std::string readFile(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Helpers shared by every test below, built on the editor fixture's `engine`, `ui`, `host` and
// recorded edits. `current` reads the engine's atomic program index. `plain` turns a row's stored
// normalized value back into the row's own unit through the registry.
class ActionTest : public EditorFixture {
 protected:
  int current() const { return engine->currentProgram.load(); }
  float plain(int row) const {
    return ParamRegistry::instance().fromNormalized(row, engine->getParamNormalized(row));
  }
  void typeInto(const std::string& text) {
    // Each byte goes in as unsigned char, so a byte such as 0xE9 reaches `onChar` as 233 and not
    // as a negative value.
    for (char c : text) ui->onChar(static_cast<unsigned char>(c));
  }
};

// Needs at least 13 programs because the browser list below names index 12.
TEST_F(ActionTest, PreviousAndNextThroughTheLibrary) {
  const int count = ProgramLibrary::instance().count();
  ASSERT_GE(count, 13);
  engine->selectProgram(0);
  struct Step {
    int action, expected;
  };
  // Traced from program 0: Next gives 1 and then 2, and Previous gives 1 and then 0. Previous at 0
  // wraps to the last index, and Next from there wraps back to 0.
  const Step wholeList[] = {{kActionNext, 1},
                            {kActionNext, 2},
                            {kActionPrevious, 1},
                            {kActionPrevious, 0},
                            {kActionPrevious, count - 1},
                            {kActionNext, 0}};
  for (const Step& s : wholeList) {
    ui->runAction(s.action);
    EXPECT_EQ(current(), s.expected) << s.action;
    EXPECT_EQ(engine->currentName(), ProgramLibrary::instance().name(s.expected));
  }

  // With the browser open, its list is stepped through instead, with wrap-around.
  ui->overlay = kOverlayBrowser;
  // The list holds library indices in display order, and stepping follows that order. From 9, Next
  // gives 12 and then wraps to 5. Previous from 5 wraps to 12 and then gives 9.
  ui->browserList = {5, 9, 12};
  engine->selectProgram(9);
  const Step browserList[] = {
      {kActionNext, 12}, {kActionNext, 5}, {kActionPrevious, 12}, {kActionPrevious, 9}};
  for (const Step& s : browserList) {
    ui->runAction(s.action);
    EXPECT_EQ(current(), s.expected) << s.action;
  }
  engine->selectProgram(3);  // not listed: the first listed entry
  ui->runAction(kActionPrevious);
  // Previous lands on the front entry 5 here, not on the back entry it would wrap to from a listed
  // program.
  EXPECT_EQ(current(), 5);

  ui->browserList.clear();  // an empty list: the whole library again
  ui->runAction(kActionNext);
  // The current program is 5 from the step above. With no list, Next goes by library index to 6.
  EXPECT_EQ(current(), 6);
}

// Each case starts from `start` and presses the action `times` times. Ten presses from 3 stop at 6
// going up and at 0 going down, and one press at a bound leaves the octave there.
TEST_F(ActionTest, OctaveStaysWithin0And6) {
  struct Case {
    int start, action, times, expected;
  };
  const Case cases[] = {{3, kActionOctaveUp, 10, 6},
                        {3, kActionOctaveDown, 10, 0},
                        {0, kActionOctaveDown, 1, 0},
                        {6, kActionOctaveUp, 1, 6},
                        {0, kActionOctaveUp, 1, 1}};
  for (const Case& k : cases) {
    ui->octave = k.start;
    for (int i = 0; i < k.times; ++i) ui->runAction(k.action);
    EXPECT_EQ(ui->octave, k.expected) << k.start << " " << k.action;
  }
}

TEST_F(ActionTest, OverlaysOpenAndClose) {
  struct Step {
    int action, overlayBefore, overlayAfter;
  };
  // An overlay action hides its own overlay when it is showing and otherwise switches straight to
  // it from any other overlay. Close clears the browser and the entry dialog alike.
  const Step steps[] = {
      {kActionBrowse, kOverlayNone, kOverlayBrowser},
      {kActionBrowse, kOverlayBrowser, kOverlayNone},
      {kActionBrowse, kOverlayOptions, kOverlayBrowser},
      {kActionOptions, kOverlayNone, kOverlayOptions},
      {kActionOptions, kOverlayOptions, kOverlayNone},
      {kActionOptions, kOverlayAbout, kOverlayOptions},
      {kActionAbout, kOverlayNone, kOverlayAbout},
      {kActionAbout, kOverlayAbout, kOverlayNone},
      {kActionClose, kOverlayBrowser, kOverlayNone},
      {kActionClose, kOverlayEntry, kOverlayNone},
  };
  for (const Step& s : steps) {
    ui->overlay = s.overlayBefore;
    // Search is switched on before every step so that Browse is seen turning it off both when
    // opening and when closing. Dirty is cleared so that each step's repaint request is seen on
    // its own.
    ui->searchActive = true;
    ui->dirty = false;
    ui->runAction(s.action);
    EXPECT_EQ(ui->overlay, s.overlayAfter) << s.action << " from " << s.overlayBefore;
    EXPECT_TRUE(ui->dirty);
    if (s.action == kActionBrowse) {
      EXPECT_FALSE(ui->searchActive);
    }
  }
}

TEST_F(ActionTest, SaveOpensTheNameDialogAndCancelClosesIt) {
  engine->selectProgram(2);
  ui->runAction(kActionSave);
  EXPECT_EQ(ui->overlay, kOverlayEntry);
  EXPECT_EQ(ui->entryTitle, "SAVE PROGRAM AS");
  // The dialog is prefilled with the current name cut to `kEntryTextMax`, so a longer name does
  // not overflow the field.
  EXPECT_EQ(ui->entryText, engine->currentName().substr(0, kEntryTextMax));
  // Mode 2 with no row (-1) marks a name entry, unlike the typed-value commit further down, which
  // uses mode 1 with a parameter row.
  EXPECT_EQ(ui->entryMode, 2);
  EXPECT_EQ(ui->entryRow, -1);
  EXPECT_TRUE(ui->textEntryActive());
  ui->runAction(kActionEntryCancel);
  EXPECT_EQ(ui->overlay, kOverlayNone);
  EXPECT_EQ(ui->entryMode, 0);
  EXPECT_FALSE(ui->textEntryActive());
}

TEST_F(ActionTest, LayerGroupsAndTheSynthLayer) {
  ui->runAction(layerGroupAction(1));
  EXPECT_EQ(ui->layerGroup, 1);
  ui->runAction(layerGroupAction(0));
  EXPECT_EQ(ui->layerGroup, 0);
  ui->runAction(editSynthAction(3));
  EXPECT_EQ(ui->synthTarget, 3);
  EXPECT_EQ(ui->tab, kTabSynthLayer);

  // The source and on switches of layer 2 are zeroed first, so attaching must change both of them.
  const int src = layerSourceRow(2), on = layerOnRow(2);
  engine->setParamNormalized(src, 0.0f);
  engine->setParamNormalized(on, 0.0f);
  // Attach: source Synth, layer switched on, one bracket per row.
  ui->runAction(attachSynthAction(2));
  EXPECT_EQ(plain(src), kSourceSynth);
  EXPECT_EQ(plain(on), 1.0f);
  EXPECT_EQ(ui->synthTarget, 2);
  // Both begin calls come before either end call, in source-then-on order, so the two changes
  // arrive as one bracketed edit.
  EXPECT_EQ(brackets(), (std::vector<EditCall>{{'B', src}, {'B', on}, {'E', src}, {'E', on}}));
  edits.clear();
  ui->synthTarget = -1;
  ui->runAction(attachSynthAction(2));  // already Synth: only the target moves
  EXPECT_TRUE(edits.empty());
  EXPECT_EQ(ui->synthTarget, 2);

  ui->runAction(removeSynthAction(2));  // remove: back to ROM and switched off
  EXPECT_EQ(plain(src), kSourceRom);
  EXPECT_EQ(plain(on), 0.0f);
  EXPECT_EQ(ui->synthTarget, -1);
  const auto b = brackets();
  ASSERT_FALSE(b.empty());
  // Only the last recorded call is pinned: the on row's end closes the removal.
  EXPECT_EQ(b.back(), (EditCall{'E', on}));
}

TEST_F(ActionTest, SearchActions) {
  ui->overlay = kOverlayBrowser;
  ui->searchText = "pad";
  ui->browserScroll = 2;
  ui->textFieldMode = 1;
  // Clearing empties the text and scrolls the list home but keeps the search field active. Mode 0
  // makes the native field be refilled.
  ui->runAction(kActionClearSearch);
  EXPECT_EQ(ui->searchText, "");
  EXPECT_EQ(ui->browserScroll, 0);
  EXPECT_TRUE(ui->searchActive);
  EXPECT_EQ(ui->textFieldMode, 0) << "the native field is refilled at the next paint";
  ui->searchActive = false;
  ui->runAction(kActionStartSearch);
  EXPECT_TRUE(ui->searchActive);

  // Closing keeps the text; opening again starts with an empty search.
  ui->searchText = "bass";
  ui->runAction(kActionBrowse);
  EXPECT_EQ(ui->overlay, kOverlayNone);
  ui->runAction(kActionBrowse);
  EXPECT_EQ(ui->overlay, kOverlayBrowser);
  EXPECT_EQ(ui->searchText, "");
}

// Without xdg-open the user folder's path is shown in a warning instead.
TEST_F(ActionTest, OpenUserFolderWithoutXdgOpenShowsThePath) {
  // PATH is saved and then restored right after the action so that later tests can find programs
  // again. A missing PATH is kept as an empty string. The folder set here does not exist, so no
  // xdg-open can be found.
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", "/nonexistent-velkor-path", 1);
  ui->runAction(kActionOpenUserFolder);
  setenv("PATH", path.c_str(), 1);
  // Exactly one warning appears, and its message text, the pair's second member, holds the user
  // folder path.
  ASSERT_EQ(host.warnings.size(), 1u);
  EXPECT_NE(host.warnings[0].second.find(userFolder()), std::string::npos) << host.warnings[0].second;
}

// The Options overlay's tuning and MPE buttons, and the top bar naming what is on.
TEST_F(ActionTest, TuningFilesLoadResetAndFailWithAWarningMpeToggles) {
  // Each load action takes the next choice in order: a scale, a mapping, a mapping file offered as
  // a scale, and a path that cannot be read.
  host.tuningChoices = {"tests/data/tuning/ptolemy.scl", "tests/data/tuning/white_keys_a440.kbm",
                        "tests/data/tuning/white_keys_a440.kbm", "/nonexistent/x.scl"};
  ui->runAction(kActionLoadScale);
  EXPECT_EQ(engine->playingSettings().tuningName, "ptolemy");
  EXPECT_EQ(engine->tuningDescription(), "Ptolemy's intense diatonic");
  ui->runAction(kActionLoadMapping);
  EXPECT_FALSE(engine->playingSettings().tuningKbm.empty());
  EXPECT_TRUE(host.warnings.empty());
  // A mapping picked as a scale, and a file that cannot be read: warnings, the tuning stays.
  ui->runAction(kActionLoadScale);
  ui->runAction(kActionLoadScale);
  // One flag is recorded per file prompt, and only the second prompt, the mapping load, was asked
  // with true.
  EXPECT_EQ(host.tuningAsks, (std::vector<bool>{false, true, false, false}));
  ASSERT_EQ(host.warnings.size(), 2u);
  EXPECT_NE(host.warnings[0].second.find("Could not load white_keys_a440.kbm: Scale file: line "), std::string::npos)
      << host.warnings[0].second;
  EXPECT_NE(host.warnings[1].second.find("x.scl: the file cannot be read"), std::string::npos);
  EXPECT_EQ(engine->playingSettings().tuningName, "ptolemy");
  ui->runAction(kActionEqualTemperament);
  // Equal temperament empties the scale file setting that the earlier loads filled.
  EXPECT_TRUE(engine->playingSettings().tuningScl.empty());

  EXPECT_FALSE(engine->mpeEnabled.load());
  ui->runAction(kActionMpe);
  EXPECT_TRUE(engine->mpeEnabled.load());
  // Setting the MPE bend range to 96 leaves MPE switched on, and the next toggle switches it off.
  ui->runAction(mpeBendAction(96));
  EXPECT_EQ(engine->mpeBendRange.load(), 96);
  EXPECT_TRUE(engine->mpeEnabled.load());
  ui->runAction(kActionMpe);
  EXPECT_FALSE(engine->mpeEnabled.load());
}

TEST_F(ActionTest, WindowSizeOversamplingAndPolyphonyAreSavedAndApplied) {
  // 150 % stores scale 1.5 and asks for 1800 by 1185, which is a 1200 by 790 base. At 75 % the
  // height of 592.5 ends up as 592.
  ui->runAction(windowSizeAction(150));
  EXPECT_EQ(Options::instance().scale.load(), 1.5f);
  ASSERT_EQ(host.resizes.size(), 1u);
  EXPECT_EQ(host.resizes[0].width, 1800);
  EXPECT_EQ(host.resizes[0].height, 1185);
  // options.ini begins with the scale written to two decimals.
  EXPECT_EQ(readFile(userFolder() + "/options.ini").substr(0, 11), "scale=1.50\n");
  ui->runAction(windowSizeAction(75));
  EXPECT_EQ(host.resizes[1].width, 900);
  EXPECT_EQ(host.resizes[1].height, 592);

  ui->runAction(polyphonyAction(32));
  EXPECT_EQ(Options::instance().polyphony.load(), 32);
  EXPECT_EQ(engine->polyphony, 32);
  ui->runAction(oversampleAction(1));
  EXPECT_EQ(Options::instance().oversample.load(), 1);
  EXPECT_EQ(engine->osSetting, 1);
  // Oversampling and polyphony are written as adjacent lines in that order.
  EXPECT_NE(readFile(userFolder() + "/options.ini").find("oversample=1\npolyphony=32\n"),
            std::string::npos);

  // Ids around these ranges that name no choice do nothing.
  for (int id : {15000, 15010, 16000, 16003, 17000, 17008, 17500}) ui->runAction(id);
  // None of the unmatched ids resized the window or changed a stored choice.
  EXPECT_EQ(host.resizes.size(), 2u);
  EXPECT_EQ(Options::instance().polyphony.load(), 32);
  EXPECT_EQ(Options::instance().oversample.load(), 1);

  // Oversampling, polyphony and window size go back to 2, 64 and 100, so the shared Options
  // singleton and options.ini do not carry 1 and 32 into later tests.
  ui->runAction(oversampleAction(2));
  ui->runAction(polyphonyAction(64));
  ui->runAction(windowSizeAction(100));
  EXPECT_EQ(engine->osSetting, 2);
}

TEST_F(ActionTest, FavouriteOfTheCurrentProgram) {
  engine->selectProgram(4);
  // The key is derived from the program's name, and favourites.txt holds one key per line.
  const std::string key = favouriteKey(ProgramLibrary::instance().name(4));
  ui->runAction(kActionFavourite);
  EXPECT_TRUE(Favourites::instance().isFavourite(key));
  EXPECT_NE(readFile(userFolder() + "/favourites.txt").find(key + "\n"), std::string::npos);
  ui->runAction(kActionFavourite);
  EXPECT_FALSE(Favourites::instance().isFavourite(key));
  // With the index at -1, the key list is compared before and after to show the toggle touched
  // nothing.
  engine->currentProgram.store(-1);  // not a library index: nothing to toggle
  const auto before = Favourites::instance().keys();
  ui->runAction(kActionFavourite);
  EXPECT_EQ(Favourites::instance().keys(), before);
}

TEST_F(ActionTest, CategoryMenu) {
  ProgramRecord program = engine->copyProgram();
  // Category 3 is stored first, so menu item 3 must show as checked and item 5 must not.
  program.category = 3;
  engine->replaceProgram(program);
  // The mouse position becomes the popup's position, as the x check shows.
  ui->mouseX = 450, ui->mouseY = 280;
  // The answers are used one per menu. Id 6 picks category 5, because ids run one above the
  // category index, as menu item 18 with id 19 shows. 0 is a dismissal.
  host.menuAnswers = {6, 0};
  ui->runAction(kActionCategoryMenu);
  ASSERT_EQ(host.popups.size(), 1u);
  const auto& menu = host.popups[0].menu;
  ASSERT_EQ(menu.size(), kCategoryNames.size());
  EXPECT_EQ(menu[0].text, "Piano");
  EXPECT_EQ(menu[18].id, 19);
  EXPECT_TRUE(menu[3].checked);
  EXPECT_FALSE(menu[5].checked);
  EXPECT_EQ(host.popups[0].x, 450);
  EXPECT_EQ(engine->copyProgram().category, 5);
  ui->runAction(kActionCategoryMenu);  // dismissed
  EXPECT_EQ(engine->copyProgram().category, 5);
}

TEST_F(ActionTest, UnknownActionsDoNothing) {
  ui->octave = 3;
  // The ids sit between and around real action ranges, and none of them changes overlay, tab,
  // octave, layer state or edits, or opens a menu.
  for (int id : {0, 1, 2, 12, 14, 19, 9000, 9102, 9208, 9308, 9408, 9502, 99999, -1}) {
    ui->runAction(id);
  }
  EXPECT_EQ(ui->octave, 3);
  EXPECT_EQ(ui->overlay, kOverlayNone);
  EXPECT_EQ(ui->tab, kTabLayers);
  EXPECT_EQ(ui->layerGroup, 0);
  EXPECT_EQ(ui->synthTarget, -1);
  EXPECT_TRUE(edits.empty());
  EXPECT_TRUE(host.popups.empty());
}

TEST_F(ActionTest, TypedValuesWithUnits) {
  const int cutoff = layerRow(0, kLayerCut), release = layerRow(0, kLayerAr);
  const int level = layerRow(0, kLayerLev), transpose = layerRow(0, kLayerXp);
  const ParamRegistry& registry = ParamRegistry::instance();
  ASSERT_EQ(registry.info(cutoff).unit, "Hz");
  ASSERT_EQ(registry.info(release).unit, "s");
  ASSERT_EQ(registry.info(level).unit, "%");
  struct Case {
    int row;
    const char* text;
    float expected;
  };
  // Suffixes scale the number: "2.5k" gives 2500 Hz and "250ms" gives 0.25 s. Percent rows store
  // fractions, so "50" gives 0.5 and "150" is clamped to 1.0. A leading space, a plus sign and a
  // trailing unit are accepted.
  const Case cases[] = {
      {cutoff, "2.5k", 2500},  {cutoff, "440", 440},    {cutoff, "1.2K Hz", 1200},
      {release, "250ms", 0.25f}, {release, "1.5", 1.5f},
      {level, "50", 0.5f},     {level, "150", 1.0f},    // clamped
      {transpose, " -12", -12}, {transpose, "+7 st", 7},
  };
  for (const Case& k : cases) {
    ui->entryMode = 1;
    ui->entryRow = k.row;
    ui->entryText = k.text;
    ui->overlay = kOverlayEntry;
    edits.clear();
    // With the entry overlay in mode 1, Enter commits the text to `entryRow`.
    ui->onKey(13);  // Enter commits
    // The tolerance is relative plus a small absolute part, because the value goes through the
    // normalized range and back. For 2500 Hz that allows about 0.25.
    EXPECT_NEAR(plain(k.row), k.expected, std::fabs(k.expected) * 1e-4f + 1e-5f) << k.text;
    // Each commit is exactly one begin/end pair on its own row.
    EXPECT_EQ(brackets(), (std::vector<EditCall>{{'B', k.row}, {'E', k.row}})) << k.text;
    EXPECT_EQ(ui->overlay, kOverlayNone);
    EXPECT_EQ(ui->entryMode, 0);
  }
}

TEST_F(ActionTest, SaveAsThroughTheLibrary) {
  ProgramLibrary& library = ProgramLibrary::instance();
  const int before = library.count();
  engine->selectProgram(1);
  ui->runAction(kActionSave);
  ui->entryText = "Frame Test Pad";
  ui->runAction(kActionEntryOk);  // OK
  EXPECT_EQ(ui->overlay, kOverlayNone);
  ASSERT_EQ(library.count(), before + 1);
  // After saving, the engine is on the new entry, found again by its name.
  EXPECT_EQ(current(), library.findProgramByName("Frame Test Pad"));
  EXPECT_TRUE(library.entry(current()).isUser);
  EXPECT_EQ(engine->currentName(), "Frame Test Pad");
  // The program file is named after the entry and holds the name as its own line.
  EXPECT_NE(readFile(programsFolder() + "/Frame Test Pad.qzp").find("name=Frame Test Pad\n"),
            std::string::npos);

  // Under a factory program's name the user copy is its own entry: its own number and
  // header, ▶ steps on from it, and its favourite star is not the factory program's.
  const std::string factoryName = library.name(0);
  engine->selectProgram(7);
  ui->runAction(kActionSave);
  ui->entryText = factoryName;
  ui->onKey(13);
  EXPECT_EQ(library.count(), before + 2);
  const int copy = current();
  // Index 0 is the factory program of that name, so a different index shows the copy was added,
  // not written over it.
  ASSERT_NE(copy, 0);
  EXPECT_TRUE(library.entry(copy).isUser);
  EXPECT_EQ(library.name(copy), factoryName);
  ui->runAction(kActionFavourite);  // star the copy
  EXPECT_TRUE(Favourites::instance().isFavouriteEntry(library.entry(copy)));
  EXPECT_FALSE(Favourites::instance().isFavouriteEntry(library.entry(0)));
  // A user entry is keyed as "U:" plus its file name, so its star cannot be confused with the
  // factory program's star.
  EXPECT_NE(readFile(userFolder() + "/favourites.txt").find("U:" + factoryName + ".qzp\n"),
            std::string::npos);
  ui->runAction(kActionFavourite);
  EXPECT_FALSE(Favourites::instance().isFavouriteEntry(library.entry(copy)));
  ui->runAction(kActionNext);
  // Next steps from the copy's own index and wraps modulo the library size.
  EXPECT_EQ(current(), (copy + 1) % library.count());

  // An older favourites file keyed every entry "P:" + name: such a key still stars a user
  // program no factory program is named like, and only the factory entry where one is.
  const int pad = library.findProgramByName("Frame Test Pad");
  {
    // The block scope closes and flushes the file before `loadFavourites` reads it.
    std::ofstream file(userFolder() + "/favourites.txt");
    file << "P:" << factoryName << "\nP:Frame Test Pad\n";
  }
  Favourites& favourites = Favourites::instance();
  favourites.loadFavourites();
  EXPECT_TRUE(favourites.isFavouriteEntry(library.entry(0)));
  EXPECT_FALSE(favourites.isFavouriteEntry(library.entry(copy)));
  EXPECT_TRUE(favourites.isFavouriteEntry(library.entry(pad)));
  // Toggling off removes the old "P:" key of the pad and keeps the factory key.
  favourites.toggleFavouriteEntry(library.entry(pad));  // off: the old key goes
  EXPECT_FALSE(favourites.isFavouriteEntry(library.entry(pad)));
  EXPECT_EQ(favourites.keys(), std::vector<std::string>{"P:" + factoryName});

  // An empty name saves nothing and closes the dialog.
  ui->runAction(kActionSave);
  ui->entryText.clear();
  ui->runAction(kActionEntryOk);
  // The count is still two above the start, so the empty name added no entry.
  EXPECT_EQ(library.count(), before + 2);
  EXPECT_EQ(ui->overlay, kOverlayNone);
}

TEST_F(ActionTest, EntryDialogKeysAndCharacters) {
  ui->runAction(kActionSave);
  ui->entryText.clear();
  typeInto("Warm");
  ui->onChar(10);   // control characters
  ui->onChar(127);
  ui->onChar(0xE9); // and anything above ASCII are not taken
  EXPECT_EQ(ui->entryText, "Warm");
  // Key 8 is Backspace and removes the last character.
  ui->onKey(8);
  EXPECT_EQ(ui->entryText, "War");
  typeInto("m Strings and Brass Pads");  // 27 more: only 24 bytes in all are kept
  EXPECT_EQ(ui->entryText, "Warm Strings and Brass P");
  EXPECT_EQ(ui->entryText.size(), 24u);
  const int count = ProgramLibrary::instance().count();
  // The library count was taken just before, so any entry Escape added would show.
  ui->onKey(27);    // Escape closes without saving
  EXPECT_EQ(ui->overlay, kOverlayNone);
  EXPECT_EQ(ui->entryMode, 0);
  EXPECT_EQ(ProgramLibrary::instance().count(), count);
  ui->dirty = false;
  ui->onKey(13);    // without a dialog or browser: ignored
  EXPECT_FALSE(ui->dirty);
}

// Typing into an active browser search resets the scroll to 0, and the text is capped at
// `kSearchTextMax`.
TEST_F(ActionTest, BrowserSearchKeys) {
  ui->overlay = kOverlayBrowser;
  ui->searchActive = true;
  ui->browserScroll = 3;
  typeInto("str");
  EXPECT_EQ(ui->searchText, "str");
  EXPECT_EQ(ui->browserScroll, 0);
  typeInto(std::string(40, 'x'));
  EXPECT_EQ(ui->searchText.size(), kSearchTextMax);
  ui->onKey(8);
  EXPECT_EQ(ui->searchText.size(), kSearchTextMax - 1);

  // Enter takes the front of the display list, 11, not the lower index 4.
  ui->browserList = {11, 4};
  ui->onKey(13);    // Enter loads the first listed entry
  EXPECT_EQ(current(), 11);
  ui->onKey(27);    // Escape clears the search first
  EXPECT_EQ(ui->searchText, "");
  EXPECT_EQ(ui->overlay, kOverlayBrowser);
  ui->onKey(27);    // and then closes the browser
  EXPECT_EQ(ui->overlay, kOverlayNone);
}

TEST_F(ActionTest, NativeFieldTextIsClippedOnACharacterBoundary) {
  struct Case {
    int overlay;
    std::string text, expected;
  };
  const std::string e = "\xC3\xA9";  // é
  // The browser search is clipped to 32 bytes and the name field to 24. 23 'a's plus the 2-byte é
  // would end at byte 25, so é is dropped. 22 'a's plus é fills exactly 24, so only the "b" is
  // lost.
  const Case cases[] = {
      {kOverlayBrowser, std::string(40, 'a'), std::string(32, 'a')},
      {kOverlayEntry, std::string(30, 'a'), std::string(24, 'a')},
      {kOverlayEntry, std::string(23, 'a') + e, std::string(23, 'a')},  // é would end at 25
      {kOverlayEntry, std::string(22, 'a') + e + "b", std::string(22, 'a') + e},
      {kOverlayBrowser, "Pad", "Pad"},
  };
  for (const Case& k : cases) {
    ui->overlay = k.overlay;
    ui->browserScroll = 2;
    ui->onTextFieldChanged(k.text);
    EXPECT_EQ(k.overlay == kOverlayBrowser ? ui->searchText : ui->entryText, k.expected);
    // Only a new browser search scrolls home, so the entry dialog leaves the scroll at 2.
    EXPECT_EQ(ui->browserScroll, k.overlay == kOverlayBrowser ? 0 : 2) << "a new search scrolls home";
  }

  std::string text = "ab" + e;
  // Both bytes of é go, so no half character is left behind.
  removeLastChar(text);
  EXPECT_EQ(text, "ab") << "Backspace removes a whole character";
}

TEST_F(ActionTest, TextEntryActiveWhileTheDialogOrTheSearchHasTheKeyboard) {
  struct Case {
    int overlay;
    bool searchActive, expected;
  };
  // Text entry is active only for the entry dialog, or for the browser while its search is active.
  // Search being active in any other overlay does not count.
  const Case cases[] = {{kOverlayNone, false, false}, {kOverlayNone, true, false},
                        {kOverlayBrowser, false, false}, {kOverlayBrowser, true, true},
                        {kOverlayOptions, true, false}, {kOverlayEntry, false, true}};
  for (const Case& k : cases) {
    ui->overlay = k.overlay;
    ui->searchActive = k.searchActive;
    EXPECT_EQ(ui->textEntryActive(), k.expected) << k.overlay << " " << k.searchActive;
  }
}

}  // namespace
}  // namespace velkor::test

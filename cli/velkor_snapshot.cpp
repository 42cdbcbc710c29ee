// velkor-snapshot [--scale S] [--tab T] [--program P] [--overlay O] [--search TEXT] [--filter N]
// OUT.png: draws the editor headless and writes it as a PNG, for reviewing editor changes by
// looking at them. With --tab, --program or --overlay it is the whole editor as a window shows
// it: tab T (0 layers, 1 synth layer, 2 mod & vector, 3 effects) with library program P (an
// index from 0, or a name) loaded, and overlay O (browser, options, about or entry) open; the
// browser shows search TEXT and filter N as typed and clicked. Without them it is the
// control sheet, and below the sheet a strip with the text faces drawn with the other atlas
// resolution (2× atlases below scale 1.4, else 1×), so that one picture shows both.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli/control_sheet.h"
#include "cli/png_file.h"
#include "editor/frame_layout.h"
#include "editor/text.h"
#include "engine/qz_engine.h"
#include "library/browser_rows.h"
#include "library/program_library.h"
#include "library/session.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: velkor-snapshot [--scale S] [--tab 0|1|2|3] [--program INDEX|NAME]\n"
               "         [--overlay browser|options|about|entry] [--search TEXT] [--filter N] OUT.png\n"
               "  S from 0.5 to 3 (default 1); INDEX counts library programs from 0; N is a\n"
               "  browser filter (-5 to -1, or a category 0-18).\n"
               "  With --tab, --program or --overlay the whole editor is drawn, else the control sheet.\n");
  return 2;
}

// A library index from a whole number within the list, or the first program of that name; −1
// when neither.
int findProgram(const std::string& text) {
  const velkor::ProgramLibrary& library = velkor::ProgramLibrary::instance();
  char* end = nullptr;
  const long index = std::strtol(text.c_str(), &end, 10);
  if (!text.empty() && *end == '\0') {
    return index >= 0 && index < library.count() ? static_cast<int>(index) : -1;
  }
  return library.findProgramByName(text);
}

// What the editor shows besides the tab: an open overlay and the browser's search and filter.
struct OverlayView {
  int overlay = velkor::kOverlayNone;
  std::string search;
  int filter = velkor::kBrowserAll;
};

// The overlay numbers by name; −1 for an unknown name.
int overlayByName(const std::string& name) {
  if (name == "browser") return velkor::kOverlayBrowser;
  if (name == "options") return velkor::kOverlayOptions;
  if (name == "about") return velkor::kOverlayAbout;
  if (name == "entry") return velkor::kOverlayEntry;
  return -1;
}

// The editor's frame with the tab's page, as the window host paints it.
int writeEditor(const std::string& out, float scale, int tab, int program, const OverlayView& view) {
  velkor::QzEngine engine{velkor::Session::shared()};
  if (program >= 0) engine.selectProgram(program);
  velkor::HeadlessHost host;
  host.scaleValue = scale;
  velkor::EditorUI ui(engine, host);
  ui.tab = tab;
  if (view.overlay == velkor::kOverlayEntry) {
    ui.runAction(velkor::kActionSave);  // the save-as dialog with the program's name
  } else if (view.overlay == velkor::kOverlayBrowser) {
    ui.runAction(velkor::kActionBrowse);
    ui.browserFilter = view.filter;
    ui.searchText = view.search.substr(0, 32);
  } else {
    ui.overlay = view.overlay;
  }
  velkor::Canvas canvas;
  canvas.resize(velkor::kFrameWidth, velkor::kFrameHeight, scale);
  ui.paint(canvas);
  if (!velkor::writePng(out, canvas.pixels.data(), canvas.pixelWidth, canvas.pixelHeight,
                        canvas.pixelWidth)) {
    std::fprintf(stderr, "velkor-snapshot: cannot write %s\n", out.c_str());
    return 1;
  }
  std::printf("%s: %d x %d (editor, tab %d, program %d \"%s\", scale %.2f)\n", out.c_str(),
              canvas.pixelWidth, canvas.pixelHeight, tab, engine.currentProgram.load(),
              engine.currentName().c_str(), static_cast<double>(scale));
  return 0;
}

// The faces drawn at a scale whose atlas resolution is the other one, in its own pixels.
velkor::Canvas otherResolutionStrip(float sheetScale) {
  velkor::Canvas strip;
  const float stripScale = sheetScale >= 1.4f ? 1.0f : 2.0f;
  strip.resize(600, 250, stripScale);
  strip.clear(velkor::kColorWindow);
  const char* text = "Quick brown fox 0123 \xE2\x98\x85\xE2\x98\x86\xE2\x96\xB6\xE2\x97\x80\xE2\x80\xA2";
  float y = 8;
  for (int f = 0; f < velkor::kFaceCount; ++f) {
    const auto face = static_cast<velkor::Face>(f);
    drawText(strip, 10, y, face == velkor::kFaceDisplay30 ? "VELKOR Workstation" : text, face,
             velkor::kColorBright, velkor::kAlignLeft);
    y += velkor::lineHeight(strip, face) + 4;
  }
  return strip;
}

}  // namespace

int main(int argc, char** argv) {
  float scale = 1.0f;
  int tab = -1;
  std::string program;
  std::string out;
  OverlayView view;
  bool editor = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--scale") == 0) {
      if (i + 1 >= argc) return usage();
      const char* text = argv[++i];
      char* end = nullptr;
      scale = std::strtof(text, &end);
      if (end == text || *end != '\0' || !std::isfinite(scale) || scale < 0.5f || scale > 3.0f) {
        std::fprintf(stderr, "velkor-snapshot: scale %s is outside 0.5 to 3\n", text);
        return 2;
      }
    } else if (std::strcmp(argv[i], "--tab") == 0) {
      if (i + 1 >= argc) return usage();
      const std::string text = argv[++i];
      if (text.size() != 1 || text[0] < '0' || text[0] > '3') {
        std::fprintf(stderr, "velkor-snapshot: tab %s is not 0, 1, 2 or 3\n", text.c_str());
        return 2;
      }
      tab = text[0] - '0';
    } else if (std::strcmp(argv[i], "--program") == 0) {
      if (i + 1 >= argc) return usage();
      program = argv[++i];
      if (program.empty()) return usage();
    } else if (std::strcmp(argv[i], "--overlay") == 0) {
      if (i + 1 >= argc) return usage();
      const std::string text = argv[++i];
      view.overlay = overlayByName(text);
      if (view.overlay < 0) {
        std::fprintf(stderr, "velkor-snapshot: overlay %s is not browser, options, about or entry\n",
                     text.c_str());
        return 2;
      }
      editor = true;
    } else if (std::strcmp(argv[i], "--search") == 0) {
      if (i + 1 >= argc) return usage();
      view.search = argv[++i];
    } else if (std::strcmp(argv[i], "--filter") == 0) {
      if (i + 1 >= argc) return usage();
      const char* text = argv[++i];
      char* end = nullptr;
      const long filter = std::strtol(text, &end, 10);
      if (end == text || *end != '\0' || filter < -5 || filter > 18) {
        std::fprintf(stderr, "velkor-snapshot: filter %s is not -5 to 18\n", text);
        return 2;
      }
      view.filter = static_cast<int>(filter);
    } else if (out.empty() && argv[i][0] != '-') {
      out = argv[i];
    } else {
      return usage();
    }
  }
  if (out.empty()) return usage();
  if (tab >= 0 || !program.empty() || editor) {
    int index = -1;
    if (!program.empty()) {
      index = findProgram(program);
      if (index < 0) {
        std::fprintf(stderr, "velkor-snapshot: no program %s in the library\n", program.c_str());
        return 2;
      }
    }
    return writeEditor(out, scale, tab < 0 ? 0 : tab, index, view);
  }

  velkor::QzEngine engine{velkor::Session::shared()};
  velkor::HeadlessHost host;
  host.scaleValue = scale;
  velkor::prepareControlSheet(engine);
  velkor::EditorUI ui(engine, host);
  velkor::Canvas canvas;
  canvas.resize(velkor::kFrameWidth, velkor::kFrameHeight, scale);
  velkor::paintControlSheet(ui, canvas);

  // The sheet, then the other-resolution strip below it, left-aligned.
  const velkor::Canvas strip = otherResolutionStrip(scale);
  const int32_t width = std::max(canvas.pixelWidth, strip.pixelWidth);
  const int32_t height = canvas.pixelHeight + strip.pixelHeight;
  std::vector<velkor::Color> image(static_cast<size_t>(width) * static_cast<size_t>(height), velkor::kColorFrame);
  for (int32_t y = 0; y < canvas.pixelHeight; ++y) {
    std::copy_n(canvas.pixels.begin() + static_cast<ptrdiff_t>(y) * canvas.pixelWidth, canvas.pixelWidth,
                image.begin() + static_cast<ptrdiff_t>(y) * width);
  }
  for (int32_t y = 0; y < strip.pixelHeight; ++y) {
    for (int32_t x = 0; x < strip.pixelWidth; ++x) {
      image[static_cast<size_t>(canvas.pixelHeight + y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
          strip.pixels[static_cast<size_t>(y) * static_cast<size_t>(strip.pixelWidth) + static_cast<size_t>(x)];
    }
  }
  if (!velkor::writePng(out, image.data(), width, height, width)) {
    std::fprintf(stderr, "velkor-snapshot: cannot write %s\n", out.c_str());
    return 1;
  }
  std::printf("%s: %d x %d (sheet at scale %.2f, strip with the %dx atlases)\n", out.c_str(), width,
              height, static_cast<double>(scale), scale >= 1.4f ? 1 : 2);
  return 0;
}

// The editor opened through each plug-in module's own entry points, as a host on X11 does it:
// the VST3 bundle's view attached to a host window with a run loop from the plug-in frame, and
// the VST 2.4 module's effEditOpen driven by effEditIdle. Each test clicks a tab, drags the
// resize grip, hands a key over and closes, and compares what the window shows with
// velkor-snapshot's picture of the same state.
#include <gtest/gtest.h>
#ifdef VELKOR_LV2_BUNDLE_PATH
// Before Xlib, whose Bool macro would break the forge's member of that name.
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#endif

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>

#include "editor/editor_ui.h"
#include "editor/frame_layout.h"
#include "engine/qz_engine.h"
#include "library/platform/user_folder.h"
#include "library/session.h"
#include "tests/clap/clap_host.h"
#include "tests/vst3/vst3_host.h"
#include "tests/x11/snapshot_reference.h"
#include "tests/x11/x11_test_host.h"
#include "tests/x11/xvfb_server.h"
#include "vst2/vst2_abi.h"
#include "vst3/class_info.h"
#include "vst3/content_scale_support.h"
#ifdef VELKOR_LV2_BUNDLE_PATH
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/midi/midi.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include "lv2/lv2_ports.h"
#endif

namespace velkor::test {
namespace {

using namespace vst3test;

struct HeadlessHost final : EditorHost {
  int popupMenu(const std::vector<MenuItem>&, float, float) override { return 0; }
  void requestResize(int, int) override {}
  float scale() override { return 1; }
  bool chooseWavFile(std::string&) override { return false; }
  void showWarning(const std::string&, const std::string&) override {}
};

// The editor of a fresh engine painted headless: the reference a module's window must equal.
struct Reference {
  // A fresh engine over the shared session, so the reference shows what a newly opened module
  // shows before any edit.
  QzEngine engine{Session::shared()};
  HeadlessHost host;
  EditorUI ui{engine, host};
  Canvas canvas;
  // Paints one tab at the given scale and returns a copy of the canvas pixels. The pointer is put
  // at (-100, -100), outside the frame, so no region is painted as if under the pointer; the tests
  // move the real pointer off the editor before each comparison to match.
  std::vector<uint32_t> paint(int tab, float scale) {
    ui.tab = tab;
    ui.mouseX = ui.mouseY = -100;
    // The canvas is always sized to the full frame, so the picture is kFrameWidth × kFrameHeight
    // scaled; at scale 1.25 a 1200-wide frame gives a 1500-wide picture.
    canvas.resize(kFrameWidth, kFrameHeight, scale);
    ui.paint(canvas);
    return canvas.pixels;
  }
  // Centre of the tab's region at scale 1.
  std::pair<int, int> tabCentre(int tab) {
    // The paint refills ui.regions; tab 0 is used on the assumption that the tab bar's regions are
    // the same on every tab.
    paint(0, 1.0f);
    for (const HitRegion& r : ui.regions)
      if (r.kind == kRegionTab && r.id == tab) return {int(r.x + r.w / 2), int(r.y + r.h / 2)};
    // No tab region found: the caller then clicks at the window's origin, and the later snapshot
    // comparison is what fails.
    return {0, 0};
  }
  // The first toggle on the first tab that has one, with that tab (-1 when none has).
  std::pair<int, HitRegion> firstToggle() {
    // Tabs 0 to 3 are searched in order, each painted first because regions only reflect the last
    // paint; the returned region's coordinates are those of that tab at scale 1.
    for (int tab = 0; tab < 4; ++tab) {
      paint(tab, 1.0f);
      for (const HitRegion& r : ui.regions)
        if (r.kind == kRegionToggle) return {tab, r};
    }
    // Tab -1 signals that no tab has a toggle; callers assert the tab is not negative before using
    // the region.
    return {-1, HitRegion{}};
  }
};

// The host's run loop as the plug-in frame offers it: one descriptor handler and one timer,
// run by run().
class TestFrame final : public IPlugFrame, public IRunLoop {
 public:
  // FUnknown is answered with the IPlugFrame base, so both queries give the same pointer. Every
  // successful query adds a reference, which the view must release; the final check that refs is
  // back at 1 depends on this.
  tresult queryInterface(const TUID iid, void** obj) override {
    if (uidEquals(iid, iid::FUnknown) || uidEquals(iid, iid::IPlugFrame)) {
      *obj = static_cast<IPlugFrame*>(this);
    } else if (uidEquals(iid, iid::IRunLoop)) {
      *obj = static_cast<IRunLoop*>(this);
    } else {
      *obj = nullptr;
      // *obj is cleared before failing, so a caller never reads a stale pointer.
      return kNoInterface;
    }
    addRef();
    return kResultOk;
  }
  // No deletion at zero: the frame lives on the test's stack, and refs only serves to check that
  // the view gives back every reference it took.
  uint32 addRef() override { return ++refs; }
  uint32 release() override { return --refs; }

  // Every request is recorded before being granted, so the test can read the size the grip drag
  // asked for from the last entry.
  tresult resizeView(IPlugView* view, ViewRect* rect) override {
    resizes.push_back(*rect);
    // The view is resized inside its own request, synchronously, which is how getSize right after
    // the drag already reports the asked width.
    return view->onSize(rect);  // a host that grants the size at once
  }
  // One slot only: a second registration replaces the first handler and descriptor.
  tresult registerEventHandler(IEventHandler* h, FileDescriptor f) override {
    handler = h;
    fd = f;
    return kResultOk;
  }
  // Only the registered handler clears the slot; the test checks the slot is null after removed()
  // to prove the view unregistered itself.
  tresult unregisterEventHandler(IEventHandler* h) override {
    if (h == handler) handler = nullptr;
    return kResultOk;
  }
  tresult registerTimer(ITimerHandler* h, TimerInterval ms) override {
    timer = h;
    interval = ms;
    return kResultOk;
  }
  // Same rule as for the handler: an unknown timer leaves the slot untouched.
  tresult unregisterTimer(ITimerHandler* h) override {
    if (h == timer) timer = nullptr;
    return kResultOk;
  }

  // Drives the view for ms milliseconds as a host run loop would. The descriptor is polled for up
  // to 5 ms per turn and its handler called when readable; the timer fires whenever its due time
  // has passed.
  void run(Display* display, int ms) {
    using clock = std::chrono::steady_clock;
    // Flushes the test's own pending X requests (clicks, pointer moves) to the server first, so
    // the plug-in's connection can see the resulting events during this run.
    XSync(display, False);
    const auto end = clock::now() + std::chrono::milliseconds(ms);
    auto tick = clock::now();
    while (clock::now() < end) {
      pollfd p{fd, POLLIN, 0};
      // Without a handler there is no poll, and the loop only spins on the timer check.
      if (handler && poll(&p, 1, 5) > 0) handler->onFDIsSet(fd);
      // tick advances by the interval rather than being reset to now, so a late turn is caught up
      // by firing on the following turns; with an interval of 0 the timer fires on every turn.
      if (timer && clock::now() >= tick) {
        timer->onTimer();
        tick += std::chrono::milliseconds(interval);
      }
    }
  }

  // Starts at 1 for the test's own ownership; atomic because the view may add or release
  // references from another thread.
  std::atomic<uint32> refs{1};
  IEventHandler* handler = nullptr;
  ITimerHandler* timer = nullptr;
  int fd = -1;
  TimerInterval interval = 0;
  std::vector<ViewRect> resizes;
};

class ModuleEditorTest : public ::testing::Test {
 protected:
  // Every test needs a running X server; without Xvfb the whole suite is skipped rather than
  // failed.
  void SetUp() override {
    if (!xvfbRunning()) GTEST_SKIP() << "Xvfb is not installed";
    // Removed before and after each test so that a size or scale saved by one module cannot carry
    // into the next test's expectations of 1200 × 790.
    std::remove((userFolder() + "/options.ini").c_str());  // every module starts at 100 %
    host = std::make_unique<X11TestHost>();
    // The pointer starts at a far point of the root window, away from the editor, so nothing is
    // under it when the module first paints.
    XWarpPointer(host->display(), None, DefaultRootWindow(host->display()), 0, 0, 0, 0, 2390, 1590);
    XSync(host->display(), False);
  }
  void TearDown() override { std::remove((userFolder() + "/options.ini").c_str()); }

  // The single child the module put into the host window, with its size.
  Window editorChild(int& w, int& h) {
    // Zero unless the module put exactly one child into the host window; w and h are then left
    // unchanged, which is why callers assert the window is nonzero before trusting the size.
    const auto kids = host->children(host->parent());
    if (kids.size() != 1) return 0;
    int x, y;
    // The child's position is discarded; only its size matters to the tests.
    host->geometry(kids[0], x, y, w, h);
    return kids[0];
  }
  // Presses on the grip and pulls it 25 % further out.
  void dragGrip(Window editor, const std::function<void(int)>& run) {
    // (1191, 781) lies 9 pixels in from the right and bottom edges of a 1200 × 790 window, where
    // the resize grip is pressed.
    host->moveTo(editor, 1191, 781);
    host->button(1, true);
    // Each step is followed by a run of the module's loop so press, motion and release are
    // processed in order before the next step.
    run(60);
    // 297 × 195 pixels is close to a quarter of 1200 × 790 (300 × 197.5); 1488 / 1200 is 1.24,
    // inside the 0.02 tolerance of 1.25 that the tests check.
    host->moveTo(editor, 1191 + 297, 781 + 195);
    run(80);
    host->button(1, false);
    run(80);
  }

  // The window equals velkor-snapshot's picture of tab at the window's scale.
  void expectSnapshot(Window editor, int tab) {
    // The editor's current size is read again, so the comparison follows a resize.
    int w = 0, h = 0;
    editorChild(w, h);
    int sw = 0, sh = 0;
    // The scale comes from the window width: a 1500-wide window gives 1.25, a 1200-wide one gives
    // 1.
    const std::vector<uint32_t> snapshot = snapshotPixels(float(w) / 1200, tab, sw, sh);
    // Sizes are asserted first so that a size mismatch is reported as such, not as a pixel
    // difference.
    ASSERT_EQ(sw, w);
    ASSERT_EQ(sh, h);
    // The whole window is read back and compared pixel for pixel; any difference fails.
    EXPECT_TRUE(host->screenshot(editor, w, h) == snapshot) << "differs from velkor-snapshot";
  }

  std::unique_ptr<X11TestHost> host;
  Reference reference;
};

#ifdef VELKOR_VST3_BUNDLE_PATH
TEST_F(ModuleEditorTest, Vst3ViewInTheHostWindowWithItsRunLoop) {
  // Loads the VST3 bundle; on failure factory is null and error tells why.
  LoadedModule module(VELKOR_VST3_BUNDLE_PATH);
  ASSERT_NE(module.factory, nullptr) << module.error;
  void* obj = nullptr;
  // Asks the factory directly for the edit controller interface of the plug-in's class.
  ASSERT_EQ(module.factory->createInstance(reinterpret_cast<const char*>(kQzVst3ClassId.bytes),
                                           reinterpret_cast<const char*>(iid::IEditController.bytes), &obj),
            kResultOk);
  auto* controller = static_cast<IEditController*>(obj);
  HostApplication app;
  ASSERT_EQ(controller->initialize(&app), kResultOk);
  // The editor view exists only after initialize with a host application.
  IPlugView* view = controller->createView("editor");
  ASSERT_NE(view, nullptr);
  // Only X11 embedding is offered; a Windows handle type is refused.
  EXPECT_EQ(view->isPlatformTypeSupported("X11EmbedWindowID"), kResultTrue);
  EXPECT_EQ(view->isPlatformTypeSupported("HWND"), kResultFalse);
  ViewRect size{};
  ASSERT_EQ(view->getSize(&size), kResultOk);
  // The view rect starts at the origin, so right and bottom are the width and height: the frame at
  // scale 1.
  EXPECT_EQ(size.right, 1200);
  EXPECT_EQ(size.bottom, 790);

  TestFrame frame;
  // The frame must be set before attaching: attaching is what registers the descriptor handler and
  // the timer with the frame's run loop, as the following checks show.
  ASSERT_EQ(view->setFrame(&frame), kResultOk);
  ASSERT_EQ(view->attached(reinterpret_cast<void*>(host->parent()), "X11EmbedWindowID"), kResultOk);
  ASSERT_NE(frame.handler, nullptr);
  ASSERT_NE(frame.timer, nullptr);
  EXPECT_GE(frame.fd, 0);
  // A 33 ms timer, roughly 30 ticks a second.
  EXPECT_EQ(frame.interval, 33u);
  std::printf("vst3: attached into window 0x%lx; run loop: fd %d, timer %llu ms\n", host->parent(),
              frame.fd, static_cast<unsigned long long>(frame.interval));
  auto run = [&](int ms) { frame.run(host->display(), ms); };
  // Time for the view to create, map and first paint its window before the child is looked up.
  run(150);
  int w = 0, h = 0;
  const Window editor = editorChild(w, h);
  ASSERT_NE(editor, 0u);
  EXPECT_EQ(w, 1200);
  EXPECT_EQ(h, 790);

  const auto [tx, ty] = reference.tabCentre(3);
  // Coordinates from the reference at scale 1 are valid because the window is still 1200 × 790.
  host->click(editor, tx, ty);
  run(150);
  // The pointer is moved off the editor before comparing, matching the reference painted with no
  // pointer over it.
  host->moveTo(DefaultRootWindow(host->display()), 2390, 1590);
  run(60);
  expectSnapshot(editor, 3);
  std::printf("vst3: EFFECTS tab clicked; window equals velkor-snapshot --tab 3 --scale 1\n");

  // The view refuses keys so the host keeps them.
  EXPECT_EQ(view->onKeyDown(u'a', 0, 0), kResultFalse);  // keys stay with the host
  EXPECT_EQ(view->onKeyUp(u'a', 0, 0), kResultFalse);

  // The drag runs under the frame's loop; the resize request ends in TestFrame::resizeView, which
  // grants it at once.
  dragGrip(editor, run);
  ASSERT_FALSE(frame.resizes.empty());
  // The last request is the size at the end of the drag; earlier entries are intermediate motion.
  const ViewRect asked = frame.resizes.back();
  EXPECT_NEAR((asked.right - asked.left) / 1200.0, 1.25, 0.02);
  std::printf("vst3: grip dragged; resizeView asked %d x %d\n", asked.right - asked.left,
              asked.bottom - asked.top);
  // The view's size, its child window and the snapshot at the new scale must all agree after the
  // grant.
  ASSERT_EQ(view->getSize(&size), kResultOk);
  EXPECT_EQ(size.right, asked.right - asked.left);
  editorChild(w, h);
  EXPECT_EQ(w, size.right);
  EXPECT_EQ(h, size.bottom);
  expectSnapshot(editor, 3);

  // 1800 × 1185 is exactly 1.5 times 1200 × 790.
  ViewRect hostSize{0, 0, 1800, 1185};
  ASSERT_EQ(view->onSize(&hostSize), kResultOk);
  run(60);
  editorChild(w, h);
  EXPECT_EQ(w, 1800);
  EXPECT_EQ(h, 1185);

  std::printf("vst3: onSize 1800 x 1185 -> window %d x %d\n", w, h);
  // removed() must unregister both the handler and the timer and destroy the child window.
  EXPECT_EQ(view->removed(), kResultOk);
  EXPECT_EQ(frame.handler, nullptr);
  EXPECT_EQ(frame.timer, nullptr);
  EXPECT_TRUE(host->children(host->parent()).empty());
  // After removal the view still refuses a non-X11 platform type.
  EXPECT_EQ(view->attached(reinterpret_cast<void*>(host->parent()), "HWND"), kResultFalse);
  // A content scale announced before the next attach is in the size the view reports.
  ViewRect before{}, after{};
  view->getSize(&before);
  // Starts null so a failed query leaves nothing to release.
  auto* scaling = static_cast<IPlugViewContentScaleSupport*>(nullptr);
  ASSERT_EQ(view->queryInterface(reinterpret_cast<const char*>(iid::IPlugViewContentScaleSupport.bytes),
                                 reinterpret_cast<void**>(&scaling)), kResultOk);
  ASSERT_EQ(scaling->setContentScaleFactor(1.5f), kResultOk);
  scaling->release();
  view->getSize(&after);
  // The reported width is the old width times 1.5, capped at 3600; if the view reported 1800
  // before, 2700 is expected, and anything above 2400 reaches the cap.
  EXPECT_NEAR(after.right, std::min(3600.0, before.right * 1.5), 1.0);
  std::printf("vst3: removed, handler and timer unregistered; content scale 1.5: %d -> %d wide\n",
              before.right, after.right);
  // The frame is detached before the last release so the view holds no frame reference; release
  // returning 0 shows the test held the only view reference.
  view->setFrame(nullptr);
  EXPECT_EQ(view->release(), 0u);
  // Back at 1 means the view released every reference it took on the frame through queryInterface.
  EXPECT_EQ(frame.refs, 1u);
  controller->terminate();
  controller->release();
}
#endif

#ifdef VELKOR_VST2_MODULE
// The VST 2 callback is a plain function pointer with no user data, so recorded size requests live
// in a static vector.
struct Vst2Host {
  static inline std::vector<std::pair<intptr_t, intptr_t>> sizes;
  static intptr_t callback(vst2::AEffect*, int32_t opcode, int32_t index, intptr_t value, void*,
                           float) {
    // The host reports itself as version 2400; every other opcode, including size requests,
    // answers 0.
    if (opcode == vst2::audioMasterVersion) return 2400;
    // index carries the requested width and value the height; the test reads them in that order.
    if (opcode == vst2::audioMasterSizeWindow) sizes.push_back({index, value});
    return 0;
  }
};

TEST_F(ModuleEditorTest, Vst2EditorOpcodesDrivenByEditIdle) {
  // RTLD_NOW resolves every symbol at load so a missing one fails here; RTLD_LOCAL keeps the
  // module's symbols out of the test's namespace.
  void* handle = dlopen(VELKOR_VST2_MODULE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  using Main = vst2::AEffect* (*)(vst2::HostCallback);
  auto main = reinterpret_cast<Main>(dlsym(handle, "VSTPluginMain"));
  ASSERT_NE(main, nullptr);
  // The module is handed the host callback at creation; this is the only way it can send size
  // requests.
  vst2::AEffect* effect = main(&Vst2Host::callback);
  ASSERT_NE(effect, nullptr);
  // Every opcode goes through the dispatcher with a 0.0 float; unset arguments default to zero or
  // null.
  auto dispatch = [&](int32_t op, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr) {
    return effect->dispatcher(effect, op, index, value, ptr, 0.0f);
  };
  vst2::ERect* rect = nullptr;
  // The module writes a pointer to its own rect into rect; 1 means it has a rect to report.
  ASSERT_EQ(dispatch(vst2::effEditGetRect, 0, 0, &rect), 1);
  EXPECT_EQ(rect->right - rect->left, 1200);
  EXPECT_EQ(rect->bottom - rect->top, 790);

  // The host window id is passed as the ptr argument; 1 means the editor opened.
  ASSERT_EQ(dispatch(vst2::effEditOpen, 0, 0, reinterpret_cast<void*>(host->parent())), 1);
  std::printf("vst2: effEditGetRect 1200 x 790; effEditOpen into window 0x%lx\n", host->parent());
  // The VST 2 editor has no run loop of its own here: it only advances when effEditIdle is
  // dispatched, once per 33 ms for the given time.
  auto run = [&](int ms) {
    XSync(host->display(), False);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      dispatch(vst2::effEditIdle);
      std::this_thread::sleep_for(std::chrono::milliseconds(33));
    }
  };
  run(150);
  int w = 0, h = 0;
  const Window editor = editorChild(w, h);
  ASSERT_NE(editor, 0u);
  EXPECT_EQ(w, 1200);

  const auto [tx, ty] = reference.tabCentre(3);
  host->click(editor, tx, ty);
  run(150);
  host->moveTo(DefaultRootWindow(host->display()), 2390, 1590);
  run(100);
  expectSnapshot(editor, 3);
  std::printf("vst2: EFFECTS tab clicked under effEditIdle; window equals velkor-snapshot\n");
  // A result of 0 means the key was not taken, so it stays with the host.
  EXPECT_EQ(dispatch(vst2::effEditKeyDown, 'a', 0), 0);
  EXPECT_EQ(dispatch(vst2::effEditKeyUp, 'a', 0), 0);

  // Cleared so that the last entry after the drag comes from the drag alone.
  Vst2Host::sizes.clear();
  dragGrip(editor, run);
  ASSERT_FALSE(Vst2Host::sizes.empty());
  const auto [sw, sh] = Vst2Host::sizes.back();
  EXPECT_NEAR(sw / 1200.0, 1.25, 0.02);
  std::printf("vst2: grip dragged; audioMasterSizeWindow %ld x %ld\n", long(sw), long(sh));
  // The rect is read again after the drag; comparing right and bottom with the asked size assumes
  // the rect starts at the origin.
  ASSERT_EQ(dispatch(vst2::effEditGetRect, 0, 0, &rect), 1);
  EXPECT_EQ(rect->right, sw);
  EXPECT_EQ(rect->bottom, sh);

  // Closing the editor must remove the child window while the plug-in itself stays open.
  dispatch(vst2::effEditClose);
  EXPECT_TRUE(host->children(host->parent()).empty());
  // Open again and let effClose take the window down with the plug-in.
  ASSERT_EQ(dispatch(vst2::effEditOpen, 0, 0, reinterpret_cast<void*>(host->parent())), 1);
  run(60);
  // effClose with the editor still open must take the window down too.
  dispatch(vst2::effClose);
  XSync(host->display(), False);
  EXPECT_TRUE(host->children(host->parent()).empty());
  std::printf("vst2: effEditClose and effClose leave no window behind\n");
  // The module stays mapped, as hosts keep it: its process-wide resources then stay in the
  // leak checker's sight instead of turning into reports about an unloaded module.
  (void)handle;
}
#endif

#ifdef VELKOR_LV2_BUNDLE_PATH
// The LV2 host's side: the port writes (floats and atom messages), gestures and size
// requests the UI sends.
struct Lv2UiHost {
  // Records two kinds of port write: plain 4-byte float control values (protocol 0), and atom
  // messages whose protocol is the event-transfer URID. The latter are copied whole, header and
  // body, since the data is only valid during the call.
  static void write(LV2UI_Controller, uint32_t port, uint32_t size, uint32_t protocol, const void* data) {
    if (size == sizeof(float) && protocol == 0) writes.push_back({port, *static_cast<const float*>(data)});
    // The URID is looked up through the same map the plug-in and UI received, so it matches
    // whatever they were given.
    if (protocol != 0 && protocol == map(nullptr, LV2_ATOM__eventTransfer) && size >= sizeof(LV2_Atom)) {
      const auto* bytes = static_cast<const uint8_t*>(data);
      atoms.push_back({port, std::vector<uint8_t>(bytes, bytes + size)});
    }
  }
  // Records the size the UI asks for and reports success (0).
  static int resize(LV2UI_Feature_Handle, int w, int h) {
    sizes.push_back({w, h});
    return 0;
  }
  // Records each gesture begin (grabbed true) and end on a port.
  static void touch(LV2UI_Feature_Handle, uint32_t port, bool grabbed) { touches.push_back({port, grabbed}); }
  // URIDs are positions in a static list plus one, so 0, which LV2 reserves for no URID, is never
  // returned; the same URI always gets the same number, and a new one is appended.
  static LV2_URID map(LV2_URID_Map_Handle, const char* uri) {
    static std::vector<std::string> uris;
    const auto it = std::find(uris.begin(), uris.end(), uri);
    if (it != uris.end()) return LV2_URID(it - uris.begin() + 1);
    uris.push_back(uri);
    return LV2_URID(uris.size());
  }
  static inline std::vector<std::pair<uint32_t, float>> writes;
  static inline std::vector<std::pair<int, int>> sizes;
  static inline std::vector<std::pair<uint32_t, bool>> touches;
  static inline std::vector<std::pair<uint32_t, std::vector<uint8_t>>> atoms;
};

TEST_F(ModuleEditorTest, Lv2UiInTheParentWindowDrivenByIdle) {
  const std::string bundle = VELKOR_LV2_BUNDLE_PATH;
  // The DSP and UI parts are separate libraries in the bundle, both loaded before either is
  // checked so dlerror reports the failing one.
  void* dspLibrary = dlopen((bundle + "/Velkor.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  void* uiLibrary = dlopen((bundle + "/Velkor_ui.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(dspLibrary, nullptr) << dlerror();
  ASSERT_NE(uiLibrary, nullptr) << dlerror();
  // Each library exports only its own entry point.
  EXPECT_EQ(dlsym(uiLibrary, "lv2_descriptor"), nullptr);
  EXPECT_EQ(dlsym(dspLibrary, "lv2ui_descriptor"), nullptr);
  auto dspEntry = reinterpret_cast<LV2_Descriptor_Function>(dlsym(dspLibrary, "lv2_descriptor"));
  auto uiEntry = reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(uiLibrary, "lv2ui_descriptor"));
  ASSERT_TRUE(dspEntry != nullptr && uiEntry != nullptr);
  const LV2_Descriptor* dsp = dspEntry(0);
  const LV2UI_Descriptor* ui = uiEntry(0);
  // Each library describes exactly one descriptor: index 0 exists and index 1 is past the end.
  ASSERT_TRUE(dsp != nullptr && ui != nullptr && dspEntry(1) == nullptr && uiEntry(1) == nullptr);

  LV2_URID_Map map{nullptr, Lv2UiHost::map};
  LV2_Feature mapFeature{LV2_URID__map, &map};
  const LV2_Feature* dspFeatures[] = {&mapFeature, nullptr};
  // The plug-in instance is created first because the UI is handed it through instance-access.
  LV2_Handle instance = dsp->instantiate(dsp, 48000.0, bundle.c_str(), dspFeatures);
  ASSERT_NE(instance, nullptr);

  LV2UI_Resize resize{nullptr, Lv2UiHost::resize};
  LV2UI_Touch touch{nullptr, Lv2UiHost::touch};
  LV2_Feature parent{LV2_UI__parent, reinterpret_cast<void*>(host->parent())};
  LV2_Feature access{LV2_INSTANCE_ACCESS_URI, instance};
  LV2_Feature resizeFeature{LV2_UI__resize, &resize};
  LV2_Feature touchFeature{LV2_UI__touch, &touch};
  LV2UI_Widget widget = nullptr;
  // Without a parent there is no UI.
  const LV2_Feature* noParent[] = {&access, nullptr};
  // Without a parent window the UI refuses to instantiate and creates no window.
  EXPECT_EQ(ui->instantiate(ui, kLv2PluginUri, bundle.c_str(), Lv2UiHost::write, nullptr, &widget, noParent), nullptr);
  EXPECT_TRUE(host->children(host->parent()).empty());

  const LV2_Feature* features[] = {&parent, &access, &resizeFeature, &touchFeature, nullptr};
  Lv2UiHost::sizes.clear();
  // The feature list is null-terminated, as LV2 requires.
  LV2UI_Handle handle = ui->instantiate(ui, kLv2PluginUri, bundle.c_str(), Lv2UiHost::write, nullptr, &widget, features);
  ASSERT_NE(handle, nullptr);
  ASSERT_FALSE(Lv2UiHost::sizes.empty());
  // The UI asks the host for its frame size during instantiation.
  EXPECT_EQ(Lv2UiHost::sizes.back(), std::make_pair(1200, 790));
  const auto* idle = static_cast<const LV2UI_Idle_Interface*>(ui->extension_data(LV2_UI__idleInterface));
  const auto* uiResize = static_cast<const LV2UI_Resize*>(ui->extension_data(LV2_UI__resize));
  ASSERT_TRUE(idle != nullptr && uiResize != nullptr);
  // The UI advances only when the host calls idle; 0 from idle means the UI is still open.
  auto run = [&](int ms) {
    XSync(host->display(), False);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      EXPECT_EQ(idle->idle(handle), 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(33));
    }
  };
  run(150);
  int w = 0, h = 0;
  const Window editor = editorChild(w, h);
  ASSERT_NE(editor, 0u);
  // The widget handed back is the X window id of the editor child.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(widget), editor);
  EXPECT_EQ(w, 1200);

  const auto [tx, ty] = reference.tabCentre(3);
  host->click(editor, tx, ty);
  run(150);
  host->moveTo(DefaultRootWindow(host->display()), 2390, 1590);
  run(100);
  expectSnapshot(editor, 3);
  std::printf("lv2: EFFECTS tab clicked under ui:idleInterface; window equals velkor-snapshot\n");

  // A toggle clicked in the editor reaches the host as its control port's write, with the
  // gesture around it.
  const std::pair<int, HitRegion> found = reference.firstToggle();
  const int toggleTab = found.first;
  const HitRegion target = found.second;
  ASSERT_GE(toggleTab, 0);
  // The toggle's coordinates belong to its own tab, so that tab is clicked first.
  const auto [ux, uy] = reference.tabCentre(toggleTab);
  host->click(editor, ux, uy);
  run(150);
  // Cleared after the tab click so only the toggle click's writes remain.
  Lv2UiHost::writes.clear();
  host->click(editor, int(target.x + target.w / 2), int(target.y + target.h / 2));
  run(150);
  ASSERT_FALSE(Lv2UiHost::writes.empty());
  // The last write goes to the control port of the toggle's parameter.
  EXPECT_EQ(Lv2UiHost::writes.back().first, lv2ParamPort(target.id));
  // At least one gesture was reported around the write.
  EXPECT_FALSE(Lv2UiHost::touches.empty());
  std::printf("lv2: toggle clicked; port %u written with %g\n", Lv2UiHost::writes.back().first,
              double(Lv2UiHost::writes.back().second));

  Lv2UiHost::sizes.clear();
  dragGrip(editor, run);
  ASSERT_FALSE(Lv2UiHost::sizes.empty());
  EXPECT_NEAR(Lv2UiHost::sizes.back().first / 1200.0, 1.25, 0.02);
  // The host answers the UI's request by sizing it back to the frame size, and the window follows.
  EXPECT_EQ(uiResize->ui_resize(handle, 1200, 790), 0);  // the host sizes it back
  run(100);
  editorChild(w, h);
  EXPECT_EQ(w, 1200);

  // The UI is cleaned up before the plug-in instance it was handed, so it never holds a freed
  // instance.
  ui->cleanup(handle);
  XSync(host->display(), False);
  EXPECT_TRUE(host->children(host->parent()).empty());
  dsp->cleanup(instance);
  std::printf("lv2: cleanup leaves no window behind\n");
}

// Without instance-access (a host running the UI in another process) the UI works on an editor
// model of its own: it asks the plug-in for a report, sends edits as control port writes,
// follows the host's port values and the plug-in's reports, and sends selected programs and
// keyboard notes as atom messages to the events port.
TEST_F(ModuleEditorTest, Lv2UiWithoutInstanceAccessWorksThroughPortsAndMessages) {
  const std::string bundle = VELKOR_LV2_BUNDLE_PATH;
  void* uiLibrary = dlopen((bundle + "/Velkor_ui.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(uiLibrary, nullptr) << dlerror();
  auto uiEntry = reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(uiLibrary, "lv2ui_descriptor"));
  ASSERT_NE(uiEntry, nullptr);
  const LV2UI_Descriptor* ui = uiEntry(0);
  auto urid = [](const char* uri) { return Lv2UiHost::map(nullptr, uri); };
  LV2_URID_Map map{nullptr, Lv2UiHost::map};
  LV2UI_Resize resize{nullptr, Lv2UiHost::resize};
  LV2_Feature parent{LV2_UI__parent, reinterpret_cast<void*>(host->parent())};
  LV2_Feature mapFeature{LV2_URID__map, &map};
  LV2_Feature resizeFeature{LV2_UI__resize, &resize};
  const LV2_Feature* features[] = {&parent, &mapFeature, &resizeFeature, nullptr};
  Lv2UiHost::writes.clear();
  Lv2UiHost::atoms.clear();
  LV2UI_Widget widget = nullptr;
  // The bundle path is given with a trailing slash, as LV2 passes bundle paths.
  LV2UI_Handle handle = ui->instantiate(ui, kLv2PluginUri, (bundle + "/").c_str(), Lv2UiHost::write,
                                        nullptr, &widget, features);
  ASSERT_NE(handle, nullptr);
  const auto* idle = static_cast<const LV2UI_Idle_Interface*>(ui->extension_data(LV2_UI__idleInterface));
  ASSERT_NE(idle, nullptr);
  // Idles until done holds (at most 20 s), then once more so that a repaint is through.
  auto runUntil = [&](const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool reached = false;
    while (!reached && std::chrono::steady_clock::now() < end) {
      XSync(host->display(), False);
      EXPECT_EQ(idle->idle(handle), 0);
      reached = done();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    idle->idle(handle);
    return reached;
  };
  int w = 0, h = 0;
  // The window may appear only after some idles, so its existence is waited for rather than
  // checked at once.
  ASSERT_TRUE(runUntil([&] { return editorChild(w, h) != 0; }));
  const Window editor = editorChild(w, h);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(widget), editor);

  // Atom objects of the given type the UI wrote to the events port, as (program or −1).
  auto messages = [&](const char* otype) {
    // Records whose type, object type or port differ are skipped; a message without a program key
    // counts as -1.
    std::vector<int32_t> found;
    for (const auto& [port, bytes] : Lv2UiHost::atoms) {
      const auto* object = reinterpret_cast<const LV2_Atom_Object*>(bytes.data());
      if (port != kLv2EventsPort || object->atom.type != urid(LV2_ATOM__Object) ||
          object->body.otype != urid(otype)) {
        continue;
      }
      const LV2_Atom* program = nullptr;
      lv2_atom_object_get(object, urid(kLv2MsgProgram), &program, 0);
      found.push_back(program != nullptr ? reinterpret_cast<const LV2_Atom_Int*>(program)->body : -1);
    }
    return found;
  };
  // Exactly one report request was sent by the time the window appeared.
  EXPECT_EQ(messages(kLv2MsgReport).size(), 1u);  // asked at once

  // A toggle: the click writes its port; a host value in between is what the next click flips.
  const std::pair<int, HitRegion> found = reference.firstToggle();
  const int toggleTab = found.first;
  const HitRegion target = found.second;
  ASSERT_GE(toggleTab, 0);
  const uint32_t port = lv2ParamPort(target.id);
  const auto [tx, ty] = reference.tabCentre(toggleTab);
  host->click(editor, tx, ty);
  // Clears the writes, clicks the toggle's centre and waits for a write; returns the written
  // value, or -1 when none came.
  auto clickToggle = [&] {
    Lv2UiHost::writes.clear();
    host->click(editor, int(target.x + target.w / 2), int(target.y + target.h / 2));
    EXPECT_TRUE(runUntil([&] { return !Lv2UiHost::writes.empty(); }));
    return Lv2UiHost::writes.empty() ? -1.0f : Lv2UiHost::writes.back().second;
  };
  const float first = clickToggle();
  ASSERT_EQ(Lv2UiHost::writes.back().first, port);
  // Taking the first written value as the host's, 1 minus it is the value before the click; with a
  // written 1 the host reports 0. Had the UI ignored that report, its model would still hold 1 and
  // the second click would write 0; following the host, it writes 1 again.
  const float hostValue = first;  // the host sets it back to the value it had before the click
  const float before = 1.0f - hostValue;
  ui->port_event(handle, port, sizeof before, 0, &before);
  EXPECT_EQ(clickToggle(), first);
  std::printf("lv2 model: toggle port %u written with %g, host value followed\n", port, double(first));

  // The plug-in's report of program 5: the editor shows what a fresh editor shows on it.
  reference.engine.selectProgram(5);
  // The values are normalized, one per parameter in index order, as the reference engine holds
  // them on program 5.
  std::vector<float> values(kParamCount);
  for (int r = 0; r < kParamCount; ++r) values[size_t(r)] = reference.engine.getParamNormalized(r);
  // uint64_t storage keeps the forge buffer 8-byte aligned, as atoms need; 1024 elements give 8192
  // bytes.
  std::vector<uint64_t> buffer(1024);
  LV2_Atom_Forge forge;
  lv2_atom_forge_init(&forge, &map);
  lv2_atom_forge_set_buffer(&forge, reinterpret_cast<uint8_t*>(buffer.data()), buffer.size() * 8);
  LV2_Atom_Forge_Frame frame;
  // An object with otype Current, id 0, holding key Program = 5 and key Values = a float vector of
  // kParamCount elements; pop closes the object so its size is final.
  lv2_atom_forge_object(&forge, &frame, 0, urid(kLv2MsgCurrent));
  lv2_atom_forge_key(&forge, urid(kLv2MsgProgram));
  lv2_atom_forge_int(&forge, 5);
  lv2_atom_forge_key(&forge, urid(kLv2MsgValues));
  lv2_atom_forge_vector(&forge, sizeof(float), forge.Float, kParamCount, values.data());
  lv2_atom_forge_pop(&forge, &frame);
  const auto* report = reinterpret_cast<const LV2_Atom*>(buffer.data());
  // The size passed is the atom's header plus body, delivered to the notify port as event
  // transfer, as the plug-in's own report would arrive.
  ui->port_event(handle, kLv2NotifyPort, uint32_t(lv2_atom_total_size(report)),
                 urid(LV2_ATOM__eventTransfer), report);
  host->moveTo(DefaultRootWindow(host->display()), 2390, 1590);
  // The expected picture is the toggle's tab, because that is the tab the real editor is still
  // showing.
  const std::vector<uint32_t> expected = reference.paint(toggleTab, 1.0f);
  // The comparison is repeated until the repaint matches or 20 s pass.
  EXPECT_TRUE(runUntil([&] { return host->screenshot(editor, 1200, 790) == expected; }))
      << "the editor does not show the reported program";
  EXPECT_TRUE(messages(kLv2MsgSelectProgram).empty());  // a report is not sent back

  // A program the user steps to (the top bar's next-program button, action 4) goes to the
  // plug-in by its library row.
  reference.paint(0, 1.0f);
  const auto next = std::find_if(reference.ui.regions.begin(), reference.ui.regions.end(),
                                 [](const HitRegion& r) { return r.kind == kRegionButton && r.id == 4; });
  ASSERT_NE(next, reference.ui.regions.end());
  host->click(editor, int(next->x + next->w / 2), int(next->y + next->h / 2));
  ASSERT_TRUE(runUntil([&] { return !messages(kLv2MsgSelectProgram).empty(); }));
  const int32_t selected = messages(kLv2MsgSelectProgram).back();
  // Stepping from program 5 must select another valid library row.
  EXPECT_TRUE(selected >= 0 && selected != 5) << selected;

  // A key of the keyboard strip: its note-on reaches the events port as a MIDI event.
  const auto keyboard = std::find_if(reference.ui.regions.begin(), reference.ui.regions.end(),
                                     [](const HitRegion& r) { return r.kind == kRegionKeyboard; });
  ASSERT_NE(keyboard, reference.ui.regions.end());
  // Horizontally centred, 4 pixels above the strip's bottom edge.
  host->click(editor, int(keyboard->x + keyboard->w / 2), int(keyboard->y + keyboard->h - 4));
  auto noteOns = [&] {
    return std::count_if(Lv2UiHost::atoms.begin(), Lv2UiHost::atoms.end(), [&](const auto& a) {
      const auto* atom = reinterpret_cast<const LV2_Atom*>(a.second.data());
      // The byte right after the atom header is the MIDI status byte; high nibble 0x9 is note-on
      // on any channel, and size at least 3 ensures a full note message.
      return a.first == kLv2EventsPort && atom->type == urid(LV2_MIDI__MidiEvent) && atom->size >= 3 &&
             (a.second[sizeof(LV2_Atom)] & 0xF0) == 0x90;
    });
  };
  EXPECT_TRUE(runUntil([&] { return noteOns() > 0; }));
  std::printf("lv2 model: report followed, program %d selected, keyboard note sent\n", selected);

  ui->cleanup(handle);
  XSync(host->display(), False);
  EXPECT_TRUE(host->children(host->parent()).empty());
}
#endif

#ifdef VELKOR_CLAP_MODULE
// The CLAP gui extension embedded in the host window and driven by the host's timer and
// descriptor (timer-support and posix-fd-support).
TEST_F(ModuleEditorTest, ClapGuiInTheHostWindowWithTimerAndDescriptor) {
  claptest::LoadedModule module(VELKOR_CLAP_MODULE);
  ASSERT_NE(module.factory, nullptr) << module.error;
  claptest::TestHost clapHost;
  // The plug-in is created by its id with the test host, which records timer and descriptor
  // registrations and request calls.
  const clap::Plugin* plugin = module.factory->createPlugin(module.factory, &clapHost.host, "audio.velkor.velkor");
  ASSERT_NE(plugin, nullptr);
  ASSERT_TRUE(plugin->init(plugin));
  const auto* gui = static_cast<const clap::PluginGui*>(plugin->getExtension(plugin, clap::kExtGui));
  const auto* timers = static_cast<const clap::PluginTimerSupport*>(plugin->getExtension(plugin, clap::kExtTimerSupport));
  const auto* fds = static_cast<const clap::PluginPosixFdSupport*>(plugin->getExtension(plugin, clap::kExtPosixFdSupport));
  ASSERT_TRUE(gui != nullptr && timers != nullptr && fds != nullptr);
  // Only embedded X11 is supported: floating windows and other platforms are refused.
  EXPECT_TRUE(gui->isApiSupported(plugin, "x11", false));
  EXPECT_FALSE(gui->isApiSupported(plugin, "x11", true));
  EXPECT_FALSE(gui->isApiSupported(plugin, "cocoa", false));
  const char* api = nullptr;
  bool floating = true;
  ASSERT_TRUE(gui->getPreferredApi(plugin, &api, &floating));
  EXPECT_STREQ(api, "x11");
  EXPECT_FALSE(floating);
  // Creating a floating window is refused as well, not only reported as unsupported.
  EXPECT_FALSE(gui->create(plugin, "x11", true));

  ASSERT_TRUE(gui->create(plugin, "x11", false));
  uint32_t width = 0, height = 0;
  ASSERT_TRUE(gui->getSize(plugin, &width, &height));
  EXPECT_EQ(width, 1200u);
  EXPECT_EQ(height, 790u);
  EXPECT_TRUE(gui->canResize(plugin));
  clap::GuiResizeHints hints{};
  ASSERT_TRUE(gui->getResizeHints(plugin, &hints));
  EXPECT_TRUE(hints.preserveAspectRatio);
  // Checked by cross-multiplying so any reduced form of 1200:790, such as 120:79, passes without
  // division.
  EXPECT_EQ(hints.aspectRatioWidth * 790, hints.aspectRatioHeight * 1200);
  width = height = 1000;
  // The height is kept and the width derived from it: 1000 × 1200 / 790 is 1518.99, so 1519.
  ASSERT_TRUE(gui->adjustSize(plugin, &width, &height));
  EXPECT_EQ(height, 1000u);
  EXPECT_EQ(width, 1519u);
  // A width far beyond any scale is clamped to 3600, three times 1200.
  width = 100000, height = 10;
  ASSERT_TRUE(gui->adjustSize(plugin, &width, &height));
  EXPECT_EQ(width, 3600u);  // the largest scale

  clap::Window parent{};
  parent.api = "x11";
  parent.x11 = host->parent();
  ASSERT_TRUE(gui->setParent(plugin, &parent));
  EXPECT_FALSE(gui->setParent(plugin, &parent));  // one parent per window
  // Setting the parent registers exactly one timer and one descriptor with the host.
  ASSERT_EQ(clapHost.timerPeriods.size(), 1u);
  EXPECT_EQ(clapHost.timerPeriods.begin()->second, 33u);
  ASSERT_EQ(clapHost.fdFlags.size(), 1u);
  const int fd = clapHost.fdFlags.begin()->first;
  // The descriptor is registered for reading.
  EXPECT_NE(clapHost.fdFlags.begin()->second & clap::kPosixFdRead, 0u);
  EXPECT_TRUE(gui->show(plugin));
  std::printf("clap: set_parent 0x%lx; timer 33 ms, descriptor %d registered with the host\n", host->parent(), fd);

  const clap::Id timer = clapHost.timerPeriods.begin()->first;
  // Polls the registered descriptor for up to 5 ms per turn and fires the registered timer every
  // 33 ms, with catch-up as in TestFrame::run.
  auto run = [&](int ms) {
    XSync(host->display(), False);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    auto tick = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < end) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 5) > 0) fds->onFd(plugin, fd, clap::kPosixFdRead);
      if (std::chrono::steady_clock::now() >= tick) {
        timers->onTimer(plugin, timer);
        tick += std::chrono::milliseconds(33);
      }
    }
  };
  run(150);
  int w = 0, h = 0;
  const Window editor = editorChild(w, h);
  ASSERT_NE(editor, 0u);
  EXPECT_EQ(w, 1200);
  EXPECT_EQ(h, 790);
  const auto [tx, ty] = reference.tabCentre(3);
  host->click(editor, tx, ty);
  run(150);
  host->moveTo(DefaultRootWindow(host->display()), 2390, 1590);
  run(60);
  expectSnapshot(editor, 3);
  std::printf("clap: EFFECTS tab clicked; window equals velkor-snapshot --tab 3 --scale 1\n");

  // The grip asks the host for a new size; the host grants it with set_size.
  clapHost.calls.clear();
  dragGrip(editor, run);
  std::string asked;
  // The last resize call is the size at the end of the drag.
  for (const std::string& call : clapHost.calls) {
    if (call.rfind("resize ", 0) == 0) asked = call;
  }
  ASSERT_FALSE(asked.empty());
  unsigned askedW = 0, askedH = 0;
  // Both numbers must parse from the recorded "resize WxH" text.
  ASSERT_EQ(std::sscanf(asked.c_str(), "resize %ux%u", &askedW, &askedH), 2);
  EXPECT_NEAR(askedW / 1200.0, 1.25, 0.02);
  std::printf("clap: grip dragged; request_resize %u x %u\n", askedW, askedH);
  // The host grants 1.5 times the frame size rather than exactly what was asked.
  ASSERT_TRUE(gui->setSize(plugin, 1800, 1185));
  run(60);
  editorChild(w, h);
  EXPECT_EQ(w, 1800);
  EXPECT_EQ(h, 1185);
  ASSERT_TRUE(gui->getSize(plugin, &width, &height));
  EXPECT_EQ(width, 1800u);

  // destroy gives the timer and the descriptor back and leaves no window.
  gui->destroy(plugin);
  // Both registrations are given back on destroy.
  EXPECT_TRUE(clapHost.timerPeriods.empty());
  EXPECT_TRUE(clapHost.fdFlags.empty());
  XSync(host->display(), False);
  EXPECT_TRUE(host->children(host->parent()).empty());

  // A host scale set before the next create multiplies the editor's own (1.5 since set_size).
  EXPECT_FALSE(gui->setScale(plugin, 0.0));
  ASSERT_TRUE(gui->setScale(plugin, 1.5));
  ASSERT_TRUE(gui->create(plugin, "x11", false));
  ASSERT_TRUE(gui->getSize(plugin, &width, &height));
  // 1200 × 1.5 (the editor's own scale since set_size) × 1.5 (the host scale) gives 2700.
  EXPECT_EQ(width, 2700u);
  std::printf("clap: destroyed cleanly; set_scale 1.5 -> %u wide\n", width);
  // Without timer-support and posix-fd-support the window still opens; the plug-in's destroy
  // takes it down.
  ASSERT_TRUE(gui->setParent(plugin, &parent));
  XSync(host->display(), False);
  // plugin->destroy alone must remove the window and give back the timer and descriptor, as the
  // following checks show.
  plugin->destroy(plugin);
  XSync(host->display(), False);
  EXPECT_TRUE(host->children(host->parent()).empty());
  EXPECT_TRUE(clapHost.timerPeriods.empty());
  EXPECT_TRUE(clapHost.fdFlags.empty());
}
#endif

}  // namespace
}  // namespace velkor::test

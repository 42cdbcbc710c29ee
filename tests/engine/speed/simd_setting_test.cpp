// VELKOR_SIMD: which setting selects which path on which processor, and that a process really
// renders on the path its environment selects (the test program runs itself as the child).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/voice_render_path.h"

namespace velkor {
namespace {

// Checks how the VELKOR_SIMD setting and the processor's fastest path decide the render path. It
// does this in two ways: by calling chooseVoiceRenderPath over a table of cases, and by
// relaunching this test binary as a child process with the variable set. The child runs only
// ChildPrintsItsPath, which prints its path and reports the choice. The parent reads the child's
// captured stdout and stderr back from temporary files. The child test skips itself unless
// VELKOR_SIMD_CHILD is set, so an ordinary run prints nothing from it.
constexpr auto kSse2 = VoiceRenderPath::kGrouped;
constexpr auto kAvx2 = VoiceRenderPath::kGroupedAvx2;
constexpr auto kAvx512 = VoiceRenderPath::kGroupedAvx512;

TEST(SimdSetting, SelectsTheNamedPathOrFallsBackToTheFastestWithANote) {
  struct Case {
    const char* setting;
    VoiceRenderPath fastest;
    VoiceRenderPath expected;
    bool note;
  };
  // Unset, empty and "auto" keep the fastest path with no note, and so does a named path the
  // processor has. A path above the fastest, a wrongly cased or space-padded name, or an unknown
  // name falls back to the fastest and yields a note.
  const Case cases[] = {
      {nullptr, kAvx2, kAvx2, false},   {"", kAvx512, kAvx512, false},   {"auto", kSse2, kSse2, false},
      {"sse2", kAvx512, kSse2, false},  {"avx2", kAvx512, kAvx2, false}, {"avx512", kAvx512, kAvx512, false},
      {"avx2", kAvx2, kAvx2, false},    {"avx512", kAvx2, kAvx2, true},  {"avx512", kSse2, kSse2, true},
      {"avx2", kSse2, kSse2, true},     {"AVX2", kAvx512, kAvx512, true}, {"reference", kAvx2, kAvx2, true},
      {"avx2 ", kAvx512, kAvx512, true}, {"neon", kSse2, kSse2, true},
  };
  for (const Case& c : cases) {
    const std::string label = std::string(c.setting ? c.setting : "(unset)") + " on " + voiceRenderPathName(c.fastest);
    const VoiceRenderPathChoice choice = chooseVoiceRenderPath(c.setting, c.fastest);
    EXPECT_EQ(choice.path, c.expected) << label;
    EXPECT_EQ(!choice.note.empty(), c.note) << label << ": " << choice.note;
    if (c.note) {
      // The note must quote the setting as given and name the path used instead.
      EXPECT_NE(choice.note.find(std::string("VELKOR_SIMD=") + c.setting), std::string::npos) << choice.note;
      EXPECT_NE(choice.note.find(voiceRenderPathName(c.fastest)), std::string::npos) << choice.note;
    }
  }
}

// Run as the child below: prints the path this process renders on and the note.
TEST(SimdSetting, ChildPrintsItsPath) {
  if (std::getenv("VELKOR_SIMD_CHILD") == nullptr) GTEST_SKIP() << "only as the child of ProcessRendersOnTheSelectedPath";
  std::printf("path=%s\n", voiceRenderPathName(voiceRenderPath()));
  reportVoiceRenderPathChoice("child");
  // The second call must print nothing; the parent's exact match on stderr for "avx-9000" would
  // fail on a repeated note.
  reportVoiceRenderPathChoice("child");  // said once only
}

struct ChildOutput {
  std::string out;
  std::string err;
};

ChildOutput runChild(const std::string& setting) {
  char self[4096];
  // readlink writes no terminator, hence the size minus one and the explicit '\0'; on failure n is
  // -1 and the buffer becomes empty.
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  EXPECT_GT(n, 0);
  self[n > 0 ? n : 0] = '\0';
  // The process id in the file names keeps concurrent runs from reading each other's output.
  const std::string base = "/tmp/velkor-simd-" + std::to_string(getpid());
  const std::string command = "VELKOR_SIMD_CHILD=1 VELKOR_SIMD='" + setting + "' '" + self +
                              "' --gtest_filter=SimdSetting.ChildPrintsItsPath >" + base + ".out 2>" + base + ".err";
  const int status = std::system(command.c_str());
  // system returns a wait status; a nonzero exit means the child's test failed.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
  auto slurp = [](const std::string& path) {
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "r")) {
      char buffer[4096];
      size_t got = 0;
      while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, got);
      std::fclose(f);
    }
    std::remove(path.c_str());
    return text;
  };
  return {slurp(base + ".out"), slurp(base + ".err")};
}

TEST(SimdSetting, ProcessRendersOnTheSelectedPath) {
  // The same order the fallback uses: AVX-512 if present, else AVX2, else the SSE2 grouped path.
  const char* fastest = voiceRenderPathAvailable(kAvx512) ? "grouped-avx512"
                        : voiceRenderPathAvailable(kAvx2)  ? "grouped-avx2"
                                                           : "grouped";
  const struct {
    const char* setting;
    VoiceRenderPath path;
  } settings[] = {{"sse2", kSse2}, {"avx2", kAvx2}, {"avx512", kAvx512}};
  for (const auto& s : settings) {
    const ChildOutput child = runChild(s.setting);
    const bool runs = voiceRenderPathAvailable(s.path);
    const std::string expected = std::string("path=") + (runs ? voiceRenderPathName(s.path) : fastest);
    EXPECT_NE(child.out.find(expected), std::string::npos) << s.setting << ":\n" << child.out;
    // stderr is empty exactly when the requested path can run; otherwise the child printed its
    // fallback note.
    EXPECT_EQ(child.err.empty(), runs) << s.setting << ":\n" << child.err;
  }
  for (const char* setting : {"auto", "avx-9000"}) {
    const ChildOutput child = runChild(setting);
    EXPECT_NE(child.out.find(std::string("path=") + fastest), std::string::npos) << setting << ":\n" << child.out;
    if (std::string(setting) == "auto") {
      EXPECT_EQ(child.err, "") << setting;
    } else {
      EXPECT_EQ(child.err, std::string("child: VELKOR_SIMD=avx-9000 is not one of sse2, avx2, avx512, auto; using ") +
                               fastest + "\n");
    }
  }
}

}  // namespace
}  // namespace velkor

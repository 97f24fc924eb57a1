// The desktop's link opener: every world has it, without a display it only logs, and anything but a
// plain web address is refused naming the link and why.

#include "services/desktop_link_opener.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "support/case_name.h"

namespace fftest {
namespace {

// Exercises the opener both as a world hands it out and built directly with a flag the test picks.
// Each test starts a log capture before it opens a link, so that the line written during the call
// is caught. An accepted link gives an ok result and is kept in handled(), while a refused one
// gives an error text and leaves that list empty.
TEST(DesktopLinks, HeadlessALinkIsLoggedNotOpened) {
  eng::World world;  // headless
  auto* opener = dynamic_cast<ff::DesktopLinkOpener*>(world.ensureSystem<ff::ExternalLinks>().opener());
  ASSERT_NE(opener, nullptr);
  eng::log::Capture capture;
  world.ensureSystem<ff::ExternalLinks>().open("https://example.com/flopfight");
  EXPECT_TRUE(capture.contains("link (no display, not opened): https://example.com/flopfight")) << capture.text();
  EXPECT_EQ(opener->handled(), (std::vector<std::string>{"https://example.com/flopfight"}));
}

TEST(DesktopLinks, AWindowWithoutADisplayBehindItOnlyLogsToo) {
  const char* old = std::getenv("SDL_VIDEODRIVER");
  // The value is copied before setenv runs, because the pointer from getenv may no longer be valid
  // once the variable changes.
  const std::string kept = old ? old : "";
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  ff::DesktopLinkOpener opener(false);
  eng::log::Capture capture;
  EXPECT_TRUE(opener.open("https://example.com").ok);
  EXPECT_TRUE(capture.contains("not opened")) << capture.text();
  // The environment belongs to the whole process, so later tests would inherit the dummy driver
  // without this. The old pointer is only compared with null, which keeps an unset variable apart
  // from one set to an empty string.
  if (old)
    setenv("SDL_VIDEODRIVER", kept.c_str(), 1);
  else
    unsetenv("SDL_VIDEODRIVER");
}

struct LinkCase {
  const char* label;
  std::string url;
  const char* problem;  // empty: accepted
};
FFTEST_PRINTS_AS_LABEL(LinkCase)

class LinkChecks : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkChecks, OnlyPlainWebAddressesAreOpened) {
  const LinkCase& c = GetParam();
  ff::DesktopLinkOpener opener(true);
  eng::log::Capture capture;
  eng::Result result = opener.open(c.url);
  if (!*c.problem) {
    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_EQ(opener.handled().size(), 1u);
    return;
  }
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.error.find(c.problem), std::string::npos) << result.error;
  EXPECT_NE(result.error.find("refused"), std::string::npos) << result.error;
  EXPECT_LT(result.error.size(), 400u) << "a long link is cut in the message";
  EXPECT_TRUE(opener.handled().empty());
}

const LinkCase LINK_CASES[] = {
    {"https", "https://example.com/page?x=1", ""},
    {"http", "http://example.com", ""},
    {"longest_allowed", "https://example.com/" + std::string(ff::MAX_LINK_LENGTH - 20, 'a'), ""},
    {"one_past_the_longest", "https://example.com/" + std::string(ff::MAX_LINK_LENGTH - 19, 'a'), "at most 2048"},
    {"empty", "", "http or https"},
    {"a_file", "file:///etc/passwd", "http or https"},
    {"a_program", "javascript:alert(1)", "http or https"},
    {"no_host", "https://", "names no host"},
    {"a_space", "https://example.com/a b", "space or control"},
    {"a_newline", "https://example.com/\nfake log line", "space or control"},
};
// Labels must stay distinct after CaseName has replaced characters with '_', since GoogleTest
// refuses duplicate case names.
INSTANTIATE_TEST_SUITE_P(Cases, LinkChecks, ::testing::ValuesIn(LINK_CASES), CaseName{});

}  // namespace
}  // namespace fftest

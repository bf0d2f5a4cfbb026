// How a file's name is written into what the user reads.

#include "core/platform/shown_name.h"

#include <gtest/gtest.h>

namespace pixcinch {
namespace {

const std::string kIsolate = "\u2068";
const std::string kPop = "\u2069";

TEST(ShownName, ReadsAsSpelled) {
    const struct {
        const char* what;
        std::string name;
        std::string shown;
    } cases[] = {
        {"plain", "/home/ann/Tom & Jerry.jpg", "/home/ann/Tom & Jerry.jpg"},
        {"markup is only letters", "holiday <u>underlined <font color=red>red.jpg",
         "holiday <u>underlined <font color=red>red.jpg"},
        {"accents and CJK need no isolate", "été 写真.jpg", "été 写真.jpg"},
        // The override would show the rest backwards, as "photoexe.jpg".
        {"right-to-left override", "photo\u202Egpj.exe", "photo<U+202E>gpj.exe"},
        {"every directional control",
         "a\u202A\u202B\u202C\u202D\u2066\u2067\u2068\u2069\u200E\u200F.jpg",
         "a<U+202A><U+202B><U+202C><U+202D><U+2066><U+2067><U+2068><U+2069><U+200E><U+200F>"
         ".jpg"},
        // A line break would end the isolate and could fake a line of the message.
        {"line breaks and controls", "a\nb\rc\td\u2028e\u2029f\u0085g\x7F.jpg",
         "a<U+000A>b<U+000D>c<U+0009>d<U+2028>e<U+2029>f<U+0085>g<U+007F>.jpg"},
        {"Hebrew is isolated", "/tmp/\u05E9\u05DC\u05D5\u05DD.jpg",
         kIsolate + "/tmp/\u05E9\u05DC\u05D5\u05DD.jpg" + kPop},
        {"Arabic with a hidden mark", "\u0635\u0648\u0631\u0629\u061C.jpg",
         kIsolate + "\u0635\u0648\u0631\u0629<U+061C>.jpg" + kPop},
        {"Arabic presentation form", "\uFEB3.jpg", kIsolate + "\uFEB3.jpg" + kPop},
        {"Adlam, beyond the first plane", "\U0001E900.jpg", kIsolate + "\U0001E900.jpg" + kPop},
        // Not UTF-8: passed on for the front-end's own replacement.
        {"stray bytes", "a\xFF\xC0\x80\xE2\x80.jpg", "a\xFF\xC0\x80\xE2\x80.jpg"},
        {"an override spelled overlong is no override", "a\xE0\x80\xAE.jpg", "a\xE0\x80\xAE.jpg"},
        {"empty", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShownName(c.name), c.shown) << c.what;
}

// Whatever a name holds, what is shown has no character that steers the
// text's direction, beyond the one isolate around it.
TEST(ShownName, LeavesNoDirectionalControlInside) {
    const std::string name = "\u05D0\u202E\u2066\u2069\u2069x\u202C";
    const std::string shown = ShownName(name);
    ASSERT_TRUE(shown.starts_with(kIsolate) && shown.ends_with(kPop)) << shown;
    const std::string inside =
        shown.substr(kIsolate.size(), shown.size() - kIsolate.size() - kPop.size());
    for (const char* control : {"\u202E", "\u2066", "\u2068", "\u2069", "\u202C"})
        EXPECT_EQ(inside.find(control), std::string::npos) << control;
}

}  // namespace
}  // namespace pixcinch

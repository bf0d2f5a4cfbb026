/*
 * Checks the keystroke notation in both directions: ParseKeys turns text into strokes, and
 * EscapeLiteral turns text into notation that types exactly that text. Strokes renders a parse
 * through Describe so that tables can compare whole results, and PlainText turns strokes back into
 * text for the round trip. Refused input must give a reason and no strokes.
 */
#include "core/automation/keynotation.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

using pixcinch::keys::Describe;
using pixcinch::keys::EscapeLiteral;
using pixcinch::keys::ParseKeys;
using pixcinch::keys::PlainText;

namespace {

// The strokes as one readable line, so a table row can state them exactly.
std::string Strokes(std::string_view notation) {
    const auto parsed = ParseKeys(notation);
    // The reason becomes part of the result, so a notation refused by mistake shows why in the
    // failed comparison.
    if (!parsed.ok())
        return "error: " + parsed.error;
    std::string names;
    for (const auto& stroke : parsed.strokes)
        names += (names.empty() ? "" : " ") + Describe(stroke);
    return names;
}

// How many code points a valid UTF-8 text holds.
std::size_t CodePoints(std::string_view utf8) {
    std::size_t count = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx, so counting the others counts code points.
    // "Ü" is C3 9C: C3 counts, 9C does not, giving 1.
    for (const unsigned char byte : utf8)
        count += (byte & 0xC0) != 0x80 ? 1 : 0;
    return count;
}

TEST(KeyNotation, Parses) {
    // Describe names modifiers in the fixed order Ctrl, Alt, Shift, however they were written.
    // Groups pass theirs inward: in "%(^(x)y)" Alt covers both keys but Ctrl only x. A closing
    // brace right after an opening one is the key itself, so "{} 2}" types it twice.
    const struct {
        const char* name;
        const char* notation;
        const char* strokes;
    } cases[] = {
        {"empty", "", ""},
        {"alt", "%F", "Alt+F"},
        {"ctrl keeps case", "^w", "Ctrl+w"},
        {"modifier only on next key", "+ab", "Shift+a b"},
        {"modifiers stack", "+^%a", "Ctrl+Alt+Shift+a"},
        {"group", "+(ab)c", "Shift+a Shift+b c"},
        {"nested group", "%(^(x)y)", "Ctrl+Alt+x Alt+y"},
        {"plain group", "(ab)", "a b"},
        {"tilde is enter", "a~", "a ENTER"},
        {"modified tilde", "+~", "Shift+ENTER"},
        {"names ignore case", "{enter}{Tab}{eScApE}", "ENTER TAB ESC"},
        {"aliases", "{ESC}{BS}{BKSP}{DEL}{INS}", "ESC BACKSPACE BACKSPACE DELETE INSERT"},
        {"more names", "{HOME}{END}{PGUP}{PGDN}{UP}{DOWN}{LEFT}{RIGHT}",
         "HOME END PGUP PGDN UP DOWN LEFT RIGHT"},
        {"function and lock keys", "{F1}{f16}{BREAK}{CAPSLOCK}{NUMLOCK}{SCROLLLOCK}{PRTSC}{HELP}",
         "F1 F16 BREAK CAPSLOCK NUMLOCK SCROLLLOCK PRTSC HELP"},
        {"modifier on named key", "+{TAB}", "Shift+TAB"},
        {"repeat named", "{TAB 2}", "TAB TAB"},
        {"repeat keeps modifier", "^{x 2}", "Ctrl+x Ctrl+x"},
        {"repeat zero", "a{TAB 0}b", "a b"},
        {"braced specials", "{~}{+}{^}{%}{(}{)}{{}{}}{[}{]}", "~ + ^ % ( ) { } [ ]"},
        {"repeated closing brace", "{} 2}", "} }"},
        {"bare brackets typed", "[a]", "[ a ]"},
        {"spaces", "a b{ }", "a Space b Space"},
        {"braced ordinary char", "{a}", "a"},
        {"non-ascii", "Ü写😀", "Ü 写 😀"},
        {"braced non-ascii repeated", "{写 2}", "写 写"},
        {"digits", "37", "3 7"},
        {"control character typed", "a\tb", "a U+0009 b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Strokes(c.notation), c.strokes) << c.name;
}

// Every malformed text is refused with a reason, never half-typed.
TEST(KeyNotation, Refuses) {
    // Each piece is within the limit of 1000 repeats, but 101 of them make 101000 strokes, which
    // only the limit on the total can catch.
    std::string tooMany;
    for (int i = 0; i < 101; ++i)
        tooMany += "{x 1000}";
    // `reason` need only occur somewhere in the error. Positions count from 1, so the bad byte in
    // "a\xff" is byte 2. The last UTF-8 rows are well formed in shape but forbidden: C0 AF is "/"
    // in two bytes, ED A0 80 is the surrogate U+D800, and F4 90 80 80 is U+110000.
    const struct {
        const char* name;
        std::string notation;
        const char* reason;
    } cases[] = {
        {"unclosed brace", "a{ENTER", "never closed"},
        {"lone open brace", "{", "never closed"},
        {"empty braces", "{}", "empty braces"},
        {"unmatched close brace", "ENTER}", "without a matching"},
        {"unknown name", "{ENTRE}", "unknown key name \"{ENTRE}\""},
        {"F17 is not a key", "{F17}", "unknown key name"},
        {"count not a number", "{TAB x}", "bad repeat count"},
        {"negative count", "{TAB -1}", "bad repeat count"},
        {"missing count", "{TAB }", "missing repeat count"},
        {"count above cap", "{TAB 1001}", "above 1000"},
        {"count overflowing int", "{x 99999999999999999999999}", "above 1000"},
        {"modifier at end", "ab%", "no key after it"},
        {"modifier before close", "(a^)", "no key after it"},
        {"modifier on empty group", "+()", "empty group"},
        {"unclosed group", "+(ab", "never closed"},
        {"unmatched close paren", "a)", "without a matching"},
        {"invalid byte", "a\xff", "invalid UTF-8 at byte 2"},
        {"truncated sequence", "\xc3", "invalid UTF-8"},
        {"overlong slash", "\xc0\xaf", "invalid UTF-8"},
        {"surrogate", "\xed\xa0\x80", "invalid UTF-8"},
        {"above U+10FFFF", "\xf4\x90\x80\x80", "invalid UTF-8"},
        {"too many strokes in total", tooMany, "more than 100000 keystrokes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = ParseKeys(c.notation);
        EXPECT_FALSE(parsed.ok());
        // Holds even where the fault comes last, as in "ab%": the strokes already read for a and b
        // are not handed out.
        EXPECT_TRUE(parsed.strokes.empty());
        EXPECT_NE(parsed.error.find(c.reason), std::string::npos) << parsed.error;
    }
}

// The main program types file paths with EscapeLiteral; whatever the path
// holds, the editor must receive exactly its characters.
TEST(KeyNotation, EscapeRoundTrips) {
    // The short Windows path matters because a bare "~" means Enter: unescaped, it would confirm
    // the dialog halfway through the name.
    for (const char* text :
         {"", "Photo (1).jpg", "a+b%c^d~e{f}[g].jpg", "{}}{{}", "Ünïcødé 写真.jpg",
          "/tmp/my photos/ a\tb .jpg", "😀~😀", "C:\\DOCUME~1\\USER~1\\LOCALS~1\\Temp\\smaller"}) {
        SCOPED_TRACE(text);
        const std::string escaped = EscapeLiteral(text);
        const auto parsed = ParseKeys(escaped);
        ASSERT_TRUE(parsed.ok()) << parsed.error;
        // One stroke per code point, none modified: the text is typed, not interpreted.
        EXPECT_EQ(parsed.strokes.size(), CodePoints(text));
        // PlainText accepts only unmodified character strokes, so success here also rules out
        // named keys such as ENTER.
        const auto typed = PlainText(parsed.strokes);
        EXPECT_TRUE(typed.ok);
        EXPECT_EQ(typed.text, text);
    }
}

TEST(KeyNotation, EscapeBracesOnlySpecials) {
    // Square brackets are braced although the parser also takes them bare. Backslashes, spaces,
    // dots and digits stay as they are.
    EXPECT_EQ(EscapeLiteral("C:\\DOCUME~1\\x+y (2)[a]^%{}.jpg"),
              "C:\\DOCUME{~}1\\x{+}y {(}2{)}{[}a{]}{^}{%}{{}{}}.jpg");
}

// Invalid UTF-8 is passed on and refused by the parser, never typed as something else.
TEST(KeyNotation, EscapeLeavesInvalidUtf8Refused) {
    // The parentheses are escaped into valid notation, which leaves the FF byte as the only cause
    // for refusal.
    EXPECT_FALSE(ParseKeys(EscapeLiteral("a\xff(b)")).ok());
}

TEST(KeyNotation, PlainTextRejectsKeysThatAreNotText) {
    EXPECT_FALSE(PlainText(ParseKeys("ab{ENTER}").strokes).ok);
    // Shift+a is not folded into "A" here, whereas the editor's fields do type it as a capital. An
    // "A" written directly is a stroke without modifiers and counts as text.
    EXPECT_FALSE(PlainText(ParseKeys("+a").strokes).ok);
    EXPECT_TRUE(PlainText(ParseKeys("A").strokes).ok);
}

}  // namespace

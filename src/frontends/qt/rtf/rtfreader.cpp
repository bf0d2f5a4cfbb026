#include "frontends/qt/rtf/rtfreader.h"

#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pixcinch::rtf {
namespace {

// Numeric parameters are read with saturation: a thousand digits cost a
// thousand steps and never overflow.
constexpr std::int64_t kParamLimit = 2'000'000'000;
// Font and colour tables beyond these sizes are ignored, so a file made of
// ";;;;" cannot turn sixteen megabytes into gigabytes of table entries.
constexpr std::size_t kMaxColors = 4096;
constexpr int kMaxFonts = 4096;
// \ucN normally says 0, 1 or 2; anything larger is nonsense but still cheap.
constexpr int kMaxUnicodeSkip = 255;
// Paragraph indents beyond about 22 inches only push text out of the view.
constexpr int kMaxIndentTwips = 31'680;
// Filling a QTextDocument costs about 8 microseconds a paragraph and 2.5 a
// format run (measured with Qt 6.4), far more than reading the RTF. These caps
// keep the worst sixteen-megabyte file to about a second of filling, and are
// a hundred times what a manual needs.
constexpr std::size_t kMaxParagraphs = 100'000;
constexpr std::size_t kMaxRuns = 500'000;
constexpr int kDefaultHalfPoints = 24;
constexpr int kMinHalfPoints = 2;
constexpr int kMaxHalfPoints = 1000;
constexpr int kDefaultCodepage = 1252;
// A font with the symbol character set holds pictures, not letters; only its
// bullets have a sensible Unicode meaning.
constexpr int kSymbolCodepage = -2;

constexpr char16_t kReplacement = 0xFFFD;

enum class Dest { Text, Skip, FontTable, ColorTable };

struct CharState {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool hidden = false;
    bool caps = false;
    int halfPoints = kDefaultHalfPoints;
    int font = -1;  // -1: the document's default font (\deff)
    int color = 0;  // index into the colour table; 0 is "automatic"
    int background = 0;
    bool operator==(const CharState&) const = default;
};

struct CharStateHash {
    std::size_t operator()(const CharState& s) const {
        std::size_t h = (s.bold ? 1u : 0u) | (s.italic ? 2u : 0u) | (s.underline ? 4u : 0u) |
                        (s.strike ? 8u : 0u) | (s.caps ? 16u : 0u);
        for (int v : {s.halfPoints, s.font, s.color, s.background}) {
            h = h * 1'000'003u ^ static_cast<std::size_t>(v);
        }
        return h;
    }
};

struct ParaState {
    Qt::Alignment align = Qt::AlignLeft;
    int leftTwips = 0;
    int rightTwips = 0;
    int firstTwips = 0;
    int beforeTwips = 0;
    int afterTwips = 0;
};

struct Group {
    CharState chars;
    ParaState para;
    Dest dest = Dest::Text;
    int unicodeSkip = 1;  // \uc: fallback characters that follow each \u
    // A text group turned into an \upr pair: its \ud subgroup is shown, the
    // rest (the same text for readers without Unicode) is not.
    bool unicodePair = false;
};

struct FontDef {
    QString name;
    int codepage = 0;  // 0: the document's code page
};

// Text is kept as one string with format runs over it; a paragraph is the
// runs up to runEnd. This keeps a file of tiny runs from costing a QString
// allocation per run.
struct Run {
    int format;
    qsizetype length;
};

struct Paragraph {
    ParaState para;
    int markFormat = 0;  // format of the paragraph mark: the height of an empty line
    std::size_t runEnd = 0;
};

enum class Kw {
    // Destinations
    FontTable,
    ColorTable,
    SkipDestination,
    UnicodePair,
    UnicodeText,
    // Document
    Ansi,
    Mac,
    Pc,
    Pca,
    AnsiCodepage,
    DefaultFont,
    // Font table entries
    Charset,
    FontCodepage,
    // Colour table entries
    Red,
    Green,
    Blue,
    // Character formatting
    Plain,
    Bold,
    Italic,
    Underline,
    UnderlineNone,
    Strike,
    Hidden,
    Caps,
    FontSize,
    Font,
    Color,
    Background,
    // Paragraphs
    Par,
    Pard,
    AlignLeft,
    AlignCenter,
    AlignRight,
    AlignJustify,
    LeftIndent,
    RightIndent,
    FirstIndent,
    SpaceBefore,
    SpaceAfter,
    Line,
    Tab,
    Cell,
    // Characters
    Char,
    Unicode,
    UnicodeSkip,
    Binary,
};

struct KwInfo {
    Kw kw;
    char16_t ch = 0;  // for Kw::Char
};

const std::unordered_map<std::string_view, KwInfo>& Keywords() {
    static const std::unordered_map<std::string_view, KwInfo> table = [] {
        std::unordered_map<std::string_view, KwInfo> t;
        t["fonttbl"] = {Kw::FontTable};
        t["colortbl"] = {Kw::ColorTable};
        t["upr"] = {Kw::UnicodePair};
        t["ud"] = {Kw::UnicodeText};
        // Groups whose content is never shown: metadata, pictures, page
        // furniture, field instructions, list definitions, embedded data.
        // clang-format off
        for (std::string_view word : {
                 "stylesheet", "info", "pict", "nonshppict", "fldinst",
                 "header", "headerl", "headerr", "headerf",
                 "footer", "footerl", "footerr", "footerf", "footnote",
                 "annotation", "atnid", "atnauthor", "atndate", "atnref", "atntime",
                 "xe", "tc", "txe", "rxe", "bkmkstart", "bkmkend",
                 "objdata", "objclass", "shpinst", "sp", "sn", "sv",
                 "themedata", "colorschememapping", "datastore", "latentstyles",
                 "listtable", "listoverridetable", "pn", "pntxta", "pntxtb",
                 "revtbl", "rsidtbl", "generator", "filetbl", "pgdsctbl", "xmlnstbl",
                 "template", "userprops", "docvar", "private", "wgrffmtfilter",
                 "comment", "author", "operator", "title", "subject", "keywords",
                 "doccomm", "company", "category", "manager", "hlinkbase",
                 "buptim", "creatim", "printim", "revtim", "fchars", "lchars", "mmathPr"}) {
            // clang-format on
            t[word] = {Kw::SkipDestination};
        }
        t["ansi"] = {Kw::Ansi};
        t["mac"] = {Kw::Mac};
        t["pc"] = {Kw::Pc};
        t["pca"] = {Kw::Pca};
        t["ansicpg"] = {Kw::AnsiCodepage};
        t["deff"] = {Kw::DefaultFont};
        t["fcharset"] = {Kw::Charset};
        t["cpg"] = {Kw::FontCodepage};
        t["red"] = {Kw::Red};
        t["green"] = {Kw::Green};
        t["blue"] = {Kw::Blue};
        t["plain"] = {Kw::Plain};
        t["b"] = {Kw::Bold};
        t["i"] = {Kw::Italic};
        for (std::string_view word :
             {"ul", "uld", "uldb", "uldash", "uldashd", "uldashdd", "ulhwave", "ulldash", "ulth",
              "ulthd", "ulthdash", "ulthdashd", "ulthdashdd", "ulthldash", "ululdbwave", "ulw",
              "ulwave"}) {
            t[word] = {Kw::Underline};
        }
        t["ulnone"] = {Kw::UnderlineNone};
        t["strike"] = {Kw::Strike};
        t["striked"] = {Kw::Strike};
        t["v"] = {Kw::Hidden};
        t["caps"] = {Kw::Caps};
        t["fs"] = {Kw::FontSize};
        t["f"] = {Kw::Font};
        t["cf"] = {Kw::Color};
        t["cb"] = {Kw::Background};
        t["highlight"] = {Kw::Background};
        t["par"] = {Kw::Par};
        t["page"] = {Kw::Par};
        t["sect"] = {Kw::Par};
        t["row"] = {Kw::Par};
        t["nestrow"] = {Kw::Par};
        t["pard"] = {Kw::Pard};
        t["ql"] = {Kw::AlignLeft};
        t["qc"] = {Kw::AlignCenter};
        t["qr"] = {Kw::AlignRight};
        t["qj"] = {Kw::AlignJustify};
        t["li"] = {Kw::LeftIndent};
        t["ri"] = {Kw::RightIndent};
        t["fi"] = {Kw::FirstIndent};
        t["sb"] = {Kw::SpaceBefore};
        t["sa"] = {Kw::SpaceAfter};
        t["line"] = {Kw::Line};
        t["tab"] = {Kw::Tab};
        t["cell"] = {Kw::Cell};
        t["nestcell"] = {Kw::Cell};
        t["emdash"] = {Kw::Char, 0x2014};
        t["endash"] = {Kw::Char, 0x2013};
        t["bullet"] = {Kw::Char, 0x2022};
        t["lquote"] = {Kw::Char, 0x2018};
        t["rquote"] = {Kw::Char, 0x2019};
        t["ldblquote"] = {Kw::Char, 0x201C};
        t["rdblquote"] = {Kw::Char, 0x201D};
        t["emspace"] = {Kw::Char, 0x2003};
        t["enspace"] = {Kw::Char, 0x2002};
        t["qmspace"] = {Kw::Char, 0x2005};
        t["zwbo"] = {Kw::Char, 0x200B};
        t["zwnj"] = {Kw::Char, 0x200C};
        t["zwj"] = {Kw::Char, 0x200D};
        t["ltrmark"] = {Kw::Char, 0x200E};
        t["rtlmark"] = {Kw::Char, 0x200F};
        t["u"] = {Kw::Unicode};
        t["uc"] = {Kw::UnicodeSkip};
        t["bin"] = {Kw::Binary};
        return t;
    }();
    return table;
}

// Windows-1252 differs from Latin-1 only in 0x80-0x9F. Built in so the default
// code page never depends on which converters Qt was built with.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

char16_t Cp1252(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F) {
        return kCp1252High[byte - 0x80];
    }
    return byte;
}

// Only code pages that RTF writers actually declare get a converter; anything
// else reads as 1252. The list also bounds the converter cache.
const char* CodepageName(int codepage) {
    switch (codepage) {
        case 437:
            return "IBM437";
        case 850:
            return "IBM850";
        case 852:
            return "IBM852";
        case 866:
            return "IBM866";
        case 874:
            return "windows-874";
        case 932:
            return "windows-932";
        case 936:
            return "windows-936";
        case 949:
            return "windows-949";
        case 950:
            return "windows-950";
        case 1250:
            return "windows-1250";
        case 1251:
            return "windows-1251";
        case 1253:
            return "windows-1253";
        case 1254:
            return "windows-1254";
        case 1255:
            return "windows-1255";
        case 1256:
            return "windows-1256";
        case 1257:
            return "windows-1257";
        case 1258:
            return "windows-1258";
        case 10000:
            return "macintosh";
        default:
            return nullptr;
    }
}

// \fcharset numbers name character sets; text in such a font uses the
// matching Windows code page.
int CharsetCodepage(int charset) {
    switch (charset) {
        case 2:
            return kSymbolCodepage;
        case 77:
            return 10000;
        case 128:
            return 932;
        case 129:
            return 949;
        case 134:
            return 936;
        case 136:
            return 950;
        case 161:
            return 1253;
        case 162:
            return 1254;
        case 163:
            return 1258;
        case 177:
            return 1255;
        case 178:
            return 1256;
        case 186:
            return 1257;
        case 204:
            return 1251;
        case 222:
            return 874;
        case 238:
            return 1250;
        case 254:
            return 437;
        case 255:
            return 850;
        default:
            return 0;
    }
}

int Clamp(int value, int low, int high) {
    return std::clamp(value, low, high);
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

LoadResult Error(Problem problem, QString detail) {
    return {problem, std::move(detail)};
}

class Parser {
public:
    explicit Parser(const QByteArray& rtf) : data_(rtf.constData()), size_(rtf.size()) {}

    LoadResult Parse();
    void Emit(QTextDocument& document);

private:
    Group& Top() { return stack_.back(); }
    void Fail(QString detail) {
        if (error_.ok()) {
            error_ =
                Error(Problem::Malformed, QStringLiteral("%1 (at byte %2)").arg(detail).arg(pos_));
        }
    }

    void OpenGroup();
    void CloseGroup();
    void ReadControl();
    void ReadPlainText();
    void Word(std::string_view word, bool hasParam, int param);
    void Symbol(char c);
    bool ConsumeSkip();

    void Byte(unsigned char byte);
    void FlushBytes();
    void AppendText(QStringView text);
    void AppendChar(char16_t c) { AppendText(QStringView(&c, 1)); }
    void AppendCodePoint(std::int64_t value);
    void EndParagraph();
    void CommitFont();
    void CommitColor();

    int CodepageNow() const;
    QString Decode(const QByteArray& bytes, int codepage);
    int FormatId(const CharState& chars);
    QTextCharFormat CharFormat(const CharState& chars) const;

    const char* data_;
    qsizetype size_;
    qsizetype pos_ = 0;
    LoadResult error_;

    std::vector<Group> stack_;
    int skipPending_ = 0;  // fallback characters still to drop after a \u
    char16_t pendingHigh_ = 0;
    QByteArray pendingBytes_;  // 8-bit text waiting to be decoded as one piece

    int docCodepage_ = kDefaultCodepage;
    int defaultFont_ = -1;
    QHash<int, FontDef> fonts_;
    int fontBeingDefined_ = -1;
    QString fontName_;
    std::vector<std::optional<QColor>> colors_;
    int red_ = -1, green_ = -1, blue_ = -1;
    std::map<int, QStringDecoder> decoders_;

    QString text_;
    std::vector<Run> runs_;
    std::vector<Paragraph> paragraphs_{Paragraph{}};
    std::vector<CharState> formats_;
    std::unordered_map<CharState, int, CharStateHash> formatIds_;
};

LoadResult Parser::Parse() {
    if (size_ < 5 || std::string_view(data_, 5) != "{\\rtf") {
        return Error(Problem::NotRtf, QStringLiteral("the file does not start with {\\rtf"));
    }
    while (pos_ < size_ && error_.ok()) {
        const char c = data_[pos_];
        switch (c) {
            case '{':
                ++pos_;
                OpenGroup();
                break;
            case '}':
                ++pos_;
                CloseGroup();
                if (stack_.empty()) {
                    // The document ends here. Whatever follows (a stray brace,
                    // a second copy, junk appended by a transfer) is ignored:
                    // the user would rather read the manual than be told it
                    // is broken.
                    return error_;
                }
                break;
            case '\\':
                ReadControl();
                break;
            case '\r':
            case '\n':
                ++pos_;
                break;
            case '\0':
                Fail(QStringLiteral("a NUL byte in the text"));
                break;
            default:
                if (skipPending_ == 0 && Top().dest == Dest::Text) {
                    ReadPlainText();
                    break;
                }
                ++pos_;
                if (!ConsumeSkip()) {
                    if (c == '\t') {
                        FlushBytes();
                        AppendChar(u'\t');
                    } else {
                        Byte(static_cast<unsigned char>(c));
                    }
                }
        }
    }
    if (!error_.ok()) {
        return error_;
    }
    return Error(
        Problem::Malformed,
        QStringLiteral("the document ends with %1 group(s) still open").arg(stack_.size()));
}

void Parser::OpenGroup() {
    FlushBytes();
    skipPending_ = 0;
    if (static_cast<int>(stack_.size()) >= kMaxDepth) {
        Fail(QStringLiteral("groups nested deeper than %1").arg(kMaxDepth));
        return;
    }
    stack_.push_back(stack_.empty() ? Group{} : stack_.back());
    stack_.back().unicodePair = false;
}

void Parser::CloseGroup() {
    FlushBytes();
    skipPending_ = 0;
    const Dest dest = Top().dest;
    stack_.pop_back();
    // A font entry may end with its group instead of a semicolon.
    if (dest == Dest::FontTable && (stack_.empty() || Top().dest != Dest::FontTable)) {
        CommitFont();
    }
    if (stack_.empty()) {
        // The last paragraph has no \par; its formatting is what its text had.
        paragraphs_.back().runEnd = runs_.size();
    }
}

// Most of a document is plain text; taking it a stretch at a time keeps the
// reader well below the cost of the document it fills.
void Parser::ReadPlainText() {
    const qsizetype start = pos_;
    while (pos_ < size_) {
        const char c = data_[pos_];
        if (c == '{' || c == '}' || c == '\\' || static_cast<unsigned char>(c) < 0x20) {
            break;
        }
        ++pos_;
    }
    if (pos_ == start) {
        // A control byte: tab, or one that shows nothing (NUL is caught by Parse).
        if (data_[pos_] == '\t') {
            FlushBytes();
            AppendChar(u'\t');
        }
        ++pos_;
        return;
    }
    if (!Top().chars.hidden) {
        pendingBytes_.append(data_ + start, pos_ - start);
    }
}

bool Parser::ConsumeSkip() {
    if (skipPending_ > 0) {
        --skipPending_;
        return true;
    }
    return false;
}

void Parser::ReadControl() {
    ++pos_;  // the backslash
    if (pos_ >= size_) {
        Fail(QStringLiteral("the document ends after a backslash"));
        return;
    }
    const char c = data_[pos_];
    if (!IsLetter(c)) {
        ++pos_;
        if (c == '\'') {
            if (pos_ + 2 > size_) {
                Fail(QStringLiteral("the document ends inside a \\' escape"));
                return;
            }
            const int high = HexValue(data_[pos_]);
            const int low = HexValue(data_[pos_ + 1]);
            if (high < 0 || low < 0) {
                Fail(QStringLiteral("a \\' escape without two hexadecimal digits"));
                return;
            }
            pos_ += 2;
            if (!ConsumeSkip()) {
                Byte(static_cast<unsigned char>(high * 16 + low));
            }
            return;
        }
        if (!ConsumeSkip()) {
            Symbol(c);
        }
        return;
    }

    const qsizetype start = pos_;
    while (pos_ < size_ && IsLetter(data_[pos_])) {
        ++pos_;
    }
    const std::string_view word(data_ + start, static_cast<std::size_t>(pos_ - start));
    bool hasParam = false;
    std::int64_t value = 0;
    if (pos_ < size_ && (data_[pos_] == '-' || IsDigit(data_[pos_]))) {
        const bool negative = data_[pos_] == '-';
        if (negative) {
            ++pos_;
        }
        for (; pos_ < size_ && IsDigit(data_[pos_]); ++pos_) {
            hasParam = true;
            value = std::min(value * 10 + (data_[pos_] - '0'), kParamLimit);
        }
        if (negative) {
            value = -value;
        }
    }
    if (pos_ < size_ && data_[pos_] == ' ') {
        ++pos_;  // the delimiter belongs to the control word
    }
    const bool skipped = ConsumeSkip();
    if (word == "bin") {
        // Raw bytes follow, NULs and braces included; they are never text.
        const qsizetype count = hasParam && value > 0 ? static_cast<qsizetype>(value) : 0;
        pos_ += std::min(count, size_ - pos_);
        return;
    }
    if (!skipped) {
        Word(word, hasParam, static_cast<int>(value));
    }
}

void Parser::Symbol(char c) {
    switch (c) {
        case '\\':
        case '{':
        case '}':
            Byte(static_cast<unsigned char>(c));
            return;
        case '~':
            FlushBytes();
            AppendChar(0x00A0);
            return;
        case '_':
            FlushBytes();
            AppendChar(0x2011);
            return;
        case '*':
            // An ignorable destination: a reader that does not know it skips
            // the whole group, and none of them holds visible text.
            FlushBytes();
            Top().dest = Dest::Skip;
            return;
        case '\r':
        case '\n':
            FlushBytes();
            EndParagraph();
            return;
        default:
            // \- (optional hyphen), \: and \| have nothing to show here.
            return;
    }
}

void Parser::Word(std::string_view word, bool hasParam, int param) {
    FlushBytes();
    const auto& keywords = Keywords();
    const auto found = keywords.find(word);
    if (found == keywords.end()) {
        return;
    }
    Group& group = Top();
    if (found->second.kw == Kw::UnicodeText) {
        // The one way back out of a skipped group: the Unicode half of an
        // \upr pair, marked ignorable for older readers.
        if (stack_.size() >= 2 && stack_[stack_.size() - 2].unicodePair) {
            group.dest = Dest::Text;
        }
        return;
    }
    if (group.dest == Dest::Skip) {
        return;  // formatting inside a skipped group can never show
    }
    CharState& chars = group.chars;
    ParaState& para = group.para;
    const bool on = !hasParam || param != 0;
    // Only a text group can become a table; a table's own subgroups stay
    // tables, and nothing leaves a skipped group.
    const auto setDest = [&group](Dest dest) {
        if (group.dest == Dest::Text || dest == Dest::Skip) {
            group.dest = dest;
        }
    };
    const auto twips = [&] { return Clamp(param, -kMaxIndentTwips, kMaxIndentTwips); };

    switch (found->second.kw) {
        case Kw::FontTable:
            setDest(Dest::FontTable);
            return;
        case Kw::ColorTable:
            setDest(Dest::ColorTable);
            return;
        case Kw::SkipDestination:
            setDest(Dest::Skip);
            return;
        case Kw::UnicodePair:
            if (group.dest == Dest::Text) {
                group.dest = Dest::Skip;
                group.unicodePair = true;
            }
            return;
        case Kw::UnicodeText:
            return;  // handled above
        case Kw::Ansi:
            docCodepage_ = 1252;
            return;
        case Kw::Mac:
            docCodepage_ = 10000;
            return;
        case Kw::Pc:
            docCodepage_ = 437;
            return;
        case Kw::Pca:
            docCodepage_ = 850;
            return;
        case Kw::AnsiCodepage:
            if (hasParam) {
                docCodepage_ = param;
            }
            return;
        case Kw::DefaultFont:
            if (hasParam) {
                defaultFont_ = param;
            }
            return;
        case Kw::Charset:
        case Kw::FontCodepage:
            if (group.dest == Dest::FontTable && fontBeingDefined_ >= 0 && hasParam) {
                const int codepage =
                    found->second.kw == Kw::Charset ? CharsetCodepage(param) : param;
                if (codepage != 0 && fonts_.contains(fontBeingDefined_)) {
                    fonts_[fontBeingDefined_].codepage = codepage;
                }
            }
            return;
        case Kw::Red:
        case Kw::Green:
        case Kw::Blue:
            if (group.dest == Dest::ColorTable) {
                const int component = Clamp(param, 0, 255);
                (found->second.kw == Kw::Red     ? red_
                 : found->second.kw == Kw::Green ? green_
                                                 : blue_) = component;
            }
            return;
        case Kw::Plain:
            chars = CharState{};
            return;
        case Kw::Bold:
            chars.bold = on;
            return;
        case Kw::Italic:
            chars.italic = on;
            return;
        case Kw::Underline:
            chars.underline = on;
            return;
        case Kw::UnderlineNone:
            chars.underline = false;
            return;
        case Kw::Strike:
            chars.strike = on;
            return;
        case Kw::Hidden:
            chars.hidden = on;
            return;
        case Kw::Caps:
            chars.caps = on;
            return;
        case Kw::FontSize:
            chars.halfPoints =
                hasParam ? Clamp(param, kMinHalfPoints, kMaxHalfPoints) : kDefaultHalfPoints;
            return;
        case Kw::Font:
            if (group.dest == Dest::FontTable) {
                CommitFont();
                if (hasParam && (fonts_.contains(param) || fonts_.size() < kMaxFonts)) {
                    fontBeingDefined_ = param;
                    fonts_[param];  // the entry exists from here so \fcharset can fill it
                }
            } else if (hasParam) {
                chars.font = param;
            }
            return;
        case Kw::Color:
            chars.color = std::max(param, 0);
            return;
        case Kw::Background:
            chars.background = std::max(param, 0);
            return;
        case Kw::Par:
            if (group.dest == Dest::Text) {
                EndParagraph();
            }
            return;
        case Kw::Pard:
            para = ParaState{};
            return;
        case Kw::AlignLeft:
            para.align = Qt::AlignLeft;
            return;
        case Kw::AlignCenter:
            para.align = Qt::AlignHCenter;
            return;
        case Kw::AlignRight:
            para.align = Qt::AlignRight;
            return;
        case Kw::AlignJustify:
            para.align = Qt::AlignJustify;
            return;
        case Kw::LeftIndent:
            para.leftTwips = twips();
            return;
        case Kw::RightIndent:
            para.rightTwips = twips();
            return;
        case Kw::FirstIndent:
            para.firstTwips = twips();
            return;
        case Kw::SpaceBefore:
            para.beforeTwips = std::max(twips(), 0);
            return;
        case Kw::SpaceAfter:
            para.afterTwips = std::max(twips(), 0);
            return;
        case Kw::Line:
            AppendChar(QChar::LineSeparator);
            return;
        case Kw::Tab:
        case Kw::Cell:
            AppendChar(u'\t');
            return;
        case Kw::Char:
            AppendChar(found->second.ch);
            return;
        case Kw::Unicode:
            if (hasParam) {
                // Parameters are signed 16-bit: \u-3913 is U+F0B7.
                AppendCodePoint(param < 0 ? param + 65536 : param);
                skipPending_ = group.unicodeSkip;
            }
            return;
        case Kw::UnicodeSkip:
            if (hasParam) {
                group.unicodeSkip = Clamp(param, 0, kMaxUnicodeSkip);
            }
            return;
        case Kw::Binary:
            return;  // handled while reading, it swallows bytes
    }
}

void Parser::Byte(unsigned char byte) {
    Group& group = Top();
    switch (group.dest) {
        case Dest::Skip:
            return;
        case Dest::ColorTable:
            if (byte == ';') {
                CommitColor();
            }
            return;
        case Dest::FontTable:
            if (byte == ';') {
                FlushBytes();
                CommitFont();
                return;
            }
            break;
        case Dest::Text:
            if (group.chars.hidden) {
                return;
            }
            break;
    }
    if (byte == '\t') {
        FlushBytes();
        AppendChar(u'\t');
    } else if (byte >= 0x20) {
        pendingBytes_.append(static_cast<char>(byte));
    }
}

void Parser::FlushBytes() {
    if (pendingBytes_.isEmpty()) {
        return;
    }
    const QString text = Decode(pendingBytes_, CodepageNow());
    pendingBytes_.clear();
    AppendText(text);
}

int Parser::CodepageNow() const {
    const Group& group = stack_.back();
    if (group.dest == Dest::Text) {
        const int font = group.chars.font >= 0 ? group.chars.font : defaultFont_;
        const auto it = fonts_.constFind(font);
        if (it != fonts_.constEnd() && it->codepage != 0) {
            return it->codepage;
        }
    }
    return docCodepage_;
}

QString Parser::Decode(const QByteArray& bytes, int codepage) {
    if (codepage == 65001) {
        return QString::fromUtf8(bytes);
    }
    if (const char* name = CodepageName(codepage)) {
        auto it = decoders_.find(codepage);
        if (it == decoders_.end()) {
            it =
                decoders_.emplace(codepage, QStringDecoder(name, QStringConverter::Flag::Stateless))
                    .first;
        }
        if (it->second.isValid()) {
            return it->second.decode(bytes);
        }
    }
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        char16_t c = Cp1252(byte);
        if (codepage == kSymbolCodepage) {
            c = byte == 0xB7 ? u'\u2022' : byte == 0xA7 ? u'\u25AA' : c;
        }
        text[i] = QChar(c);
    }
    return text;
}

void Parser::AppendCodePoint(std::int64_t value) {
    if (value > 0xFFFF && value <= 0x10FFFF) {
        // Some writers put the whole code point in one \u.
        const char32_t c = static_cast<char32_t>(value);
        const QString pair = QString::fromUcs4(&c, 1);
        AppendText(pair);
    } else if (value >= 0 && value <= 0xFFFF) {
        const auto unit = static_cast<char16_t>(value);
        if (QChar::isHighSurrogate(unit)) {
            // Its partner comes in the next \u; hold it so a lone half never
            // reaches the document.
            if (pendingHigh_ != 0) {
                AppendChar(kReplacement);
            }
            pendingHigh_ = unit;
            return;
        }
        if (QChar::isLowSurrogate(unit) && pendingHigh_ != 0) {
            const char16_t pair[2] = {pendingHigh_, unit};
            pendingHigh_ = 0;
            AppendText(QStringView(pair, 2));
            return;
        }
        if (unit == '\t' || unit >= 0x20) {
            AppendChar(QChar::isLowSurrogate(unit) ? kReplacement : unit);
        }
    } else {
        AppendChar(kReplacement);
    }
}

void Parser::AppendText(QStringView text) {
    if (pendingHigh_ != 0) {
        pendingHigh_ = 0;
        AppendText(QStringView(&kReplacement, 1));
    }
    const Group& group = Top();
    if (group.dest == Dest::FontTable) {
        fontName_ += text;
        return;
    }
    if (group.dest != Dest::Text || group.chars.hidden || text.isEmpty()) {
        return;
    }
    const int format = FormatId(group.chars);
    const std::size_t paragraphStart =
        paragraphs_.size() > 1 ? paragraphs_[paragraphs_.size() - 2].runEnd : 0;
    if (runs_.size() > paragraphStart && runs_.back().format == format) {
        runs_.back().length += text.size();
    } else if (runs_.size() < kMaxRuns) {
        runs_.push_back({format, text.size()});
    } else {
        error_ = Error(Problem::TooLarge,
                       QStringLiteral("more than %1 changes of character format").arg(kMaxRuns));
        return;
    }
    text_ += text;
    paragraphs_.back().para = group.para;
    paragraphs_.back().markFormat = format;
}

void Parser::EndParagraph() {
    if (paragraphs_.size() >= kMaxParagraphs) {
        if (error_.ok()) {
            error_ = Error(Problem::TooLarge,
                           QStringLiteral("more than %1 paragraphs").arg(kMaxParagraphs));
        }
        return;
    }
    const Group& group = Top();
    Paragraph& paragraph = paragraphs_.back();
    paragraph.para = group.para;
    paragraph.markFormat = FormatId(group.chars);
    paragraph.runEnd = runs_.size();
    paragraphs_.push_back(Paragraph{group.para, paragraph.markFormat, runs_.size()});
}

void Parser::CommitFont() {
    if (fontBeingDefined_ >= 0) {
        const auto it = fonts_.find(fontBeingDefined_);
        if (it != fonts_.end()) {
            it->name = fontName_.trimmed();
        }
    }
    fontBeingDefined_ = -1;
    fontName_.clear();
}

void Parser::CommitColor() {
    if (colors_.size() < kMaxColors) {
        // An entry without components is the "automatic" colour.
        if (red_ < 0 && green_ < 0 && blue_ < 0) {
            colors_.emplace_back();
        } else {
            colors_.emplace_back(
                QColor(std::max(red_, 0), std::max(green_, 0), std::max(blue_, 0)));
        }
    }
    red_ = green_ = blue_ = -1;
}

int Parser::FormatId(const CharState& chars) {
    const auto [it, added] = formatIds_.try_emplace(chars, static_cast<int>(formats_.size()));
    if (added) {
        formats_.push_back(chars);
    }
    return it->second;
}

QTextCharFormat Parser::CharFormat(const CharState& chars) const {
    QTextCharFormat format;
    format.setFontWeight(chars.bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(chars.italic);
    format.setFontUnderline(chars.underline);
    format.setFontStrikeOut(chars.strike);
    if (chars.caps) {
        // Only the display changes: copying or searching still sees the
        // letters as written.
        format.setFontCapitalization(QFont::AllUppercase);
    }
    format.setFontPointSize(chars.halfPoints / 2.0);
    const auto font = fonts_.constFind(chars.font >= 0 ? chars.font : defaultFont_);
    if (font != fonts_.constEnd() && !font->name.isEmpty()) {
        format.setFontFamilies(QStringList{font->name});
    }
    const auto color = [this](int index) -> std::optional<QColor> {
        if (index > 0 && static_cast<std::size_t>(index) < colors_.size()) {
            return colors_[static_cast<std::size_t>(index)];
        }
        return std::nullopt;
    };
    if (const auto foreground = color(chars.color)) {
        format.setForeground(*foreground);
    }
    if (const auto background = color(chars.background)) {
        format.setBackground(*background);
    }
    return format;
}

QTextBlockFormat BlockFormat(const ParaState& para) {
    // Twips to the document's pixels at 96 dpi: 1440 twips = 96 pixels.
    constexpr double kTwipsPerPixel = 15.0;
    QTextBlockFormat format;
    format.setAlignment(para.align);
    format.setLeftMargin(para.leftTwips / kTwipsPerPixel);
    format.setRightMargin(para.rightTwips / kTwipsPerPixel);
    format.setTextIndent(para.firstTwips / kTwipsPerPixel);
    format.setTopMargin(para.beforeTwips / kTwipsPerPixel);
    format.setBottomMargin(para.afterTwips / kTwipsPerPixel);
    if (para.firstTwips < 0) {
        // A hanging indent has an implied tab stop at the left indent: that is
        // how "bullet, tab, text" lines up its text. Qt measures tab stops from
        // the first line's start, which is the hanging distance before it.
        format.setTabPositions(
            {QTextOption::Tab(-para.firstTwips / kTwipsPerPixel, QTextOption::LeftTab)});
    }
    return format;
}

void Parser::Emit(QTextDocument& document) {
    std::vector<QTextCharFormat> charFormats;
    charFormats.reserve(formats_.size() + 1);
    for (const CharState& chars : formats_) {
        charFormats.push_back(CharFormat(chars));
    }
    const auto markFormat = [&](const Paragraph& paragraph) {
        return static_cast<std::size_t>(paragraph.markFormat) < charFormats.size()
                   ? charFormats[static_cast<std::size_t>(paragraph.markFormat)]
                   : CharFormat(CharState{});
    };

    // Filling the view is not an edit the user could undo.
    const bool undo = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    document.clear();
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    std::size_t run = 0;
    qsizetype offset = 0;
    for (std::size_t i = 0; i < paragraphs_.size(); ++i) {
        const Paragraph& paragraph = paragraphs_[i];
        if (i == 0) {
            cursor.setBlockFormat(BlockFormat(paragraph.para));
            cursor.setBlockCharFormat(markFormat(paragraph));
        } else {
            cursor.insertBlock(BlockFormat(paragraph.para), markFormat(paragraph));
        }
        for (; run < paragraph.runEnd; ++run) {
            const Run& r = runs_[run];
            cursor.insertText(text_.mid(offset, r.length),
                              charFormats[static_cast<std::size_t>(r.format)]);
            offset += r.length;
        }
    }
    cursor.endEditBlock();
    document.setUndoRedoEnabled(undo);
}

}  // namespace

LoadResult LoadRichText(QTextDocument& document, const QByteArray& rtf) {
    if (rtf.size() > kMaxBytes) {
        return Error(Problem::TooLarge,
                     QStringLiteral("the document is larger than %1 bytes").arg(kMaxBytes));
    }
    Parser parser(rtf);
    LoadResult result = parser.Parse();
    if (result.ok()) {
        parser.Emit(document);
    }
    return result;
}

LoadResult LoadRichTextFile(QTextDocument& document, const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) {
        return Error(Problem::Missing, QStringLiteral("no file at %1").arg(path));
    }
    if (!info.isFile()) {
        return Error(Problem::Unreadable, QStringLiteral("%1 is not a file").arg(path));
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return Error(Problem::Unreadable,
                     QStringLiteral("cannot open %1: %2").arg(path, file.errorString()));
    }
    // Read one byte past the cap so a file that grows after the check is
    // still caught, without reading all of a huge one.
    const QByteArray rtf = file.read(kMaxBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        return Error(Problem::Unreadable,
                     QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    }
    return LoadRichText(document, rtf);
}

}  // namespace pixcinch::rtf

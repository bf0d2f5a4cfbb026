// Reading the kept details out of an Exif block's TIFF structure: IFD0 for
// the camera, its Exif sub-IFD for the date, its GPS sub-IFD for the
// position. Each IFD is read only when it lies wholly inside the block, and
// each sub-IFD only once: an offset that leads back to an IFD already read
// is a loop, and the block gives nothing.

#include "core/codec/metadata/photo_details.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

namespace pixcinch::codec {
namespace {

// These are TIFF's own field type codes, compared directly with the type word of an entry. A type
// added here also needs a size in TypeSize, or ReadIfd will not check where its value ends.
enum Type : std::uint16_t {
    kByte = 1,
    kAscii = 2,
    kShort = 3,
    kLong = 4,
    kRational = 5,
    kIfd = 13
};

constexpr std::uint16_t kMake = 0x010F, kModel = 0x0110, kExifIfd = 0x8769, kGpsIfd = 0x8825;
constexpr std::uint16_t kDateTaken = 0x9003, kDateOffset = 0x9011;
constexpr std::uint16_t kLatitudeRef = 1, kLatitude = 2, kLongitudeRef = 3, kLongitude = 4,
                        kAltitudeRef = 5, kAltitude = 6;
// Longer names than this are not a camera's.
constexpr std::size_t kMaxNameLength = 64;

// Bytes in one unit of a type. Zero makes ReadIfd leave the value's range unchecked, so a reader
// must test an entry's type before touching its value, as Ascii, Pointer, Rationals and the
// altitude reference in Position do.
std::size_t TypeSize(std::uint16_t type) {
    switch (type) {
        case kByte:
        case kAscii:
            return 1;
        case kShort:
            return 2;
        case kLong:
        case kIfd:
            return 4;
        case kRational:
            return 8;
        default:
            return 0;  // types never read here
    }
}

// A view of the block together with its byte order; the bytes are not owned and must outlive it.
// U16, U32 and Byte check no bounds: callers rely on the ranges that ReadHeader and ReadIfd have
// established.
class Tiff {
public:
    explicit Tiff(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    // Has to succeed before any IFD is read, since it sets the byte order U16 and U32 go by. Its
    // eight bytes are the order mark, the 42 and the first IFD's offset.
    bool ReadHeader(std::uint32_t& firstIfd) {
        if (bytes_.size() < 8)
            return false;
        if (bytes_[0] == 'I' && bytes_[1] == 'I')
            little_ = true;
        else if (bytes_[0] == 'M' && bytes_[1] == 'M')
            little_ = false;
        else
            return false;
        if (U16(2) != 42)
            return false;
        firstIfd = U32(4);
        return true;
    }

    std::uint16_t U16(std::size_t at) const {
        return little_ ? std::uint16_t(bytes_[at] | bytes_[at + 1] << 8)
                       : std::uint16_t(bytes_[at] << 8 | bytes_[at + 1]);
    }
    std::uint32_t U32(std::size_t at) const {
        return little_ ? std::uint32_t(U16(at)) | std::uint32_t(U16(at + 2)) << 16
                       : std::uint32_t(U16(at)) << 16 | std::uint32_t(U16(at + 2));
    }
    std::uint8_t Byte(std::size_t at) const { return bytes_[at]; }
    std::size_t size() const { return bytes_.size(); }

private:
    std::span<const std::uint8_t> bytes_;
    bool little_ = true;
};

// One IFD entry whose value lies inside the block.
struct Entry {
    std::uint16_t tag = 0;
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    // A value of at most four bytes sits in the entry itself, so this then points at the entry's
    // last four bytes; a longer value lies elsewhere in the block.
    std::size_t value = 0;  // where its value starts
};

// The entries of the IFD at `offset`; false when the IFD or any value of a
// type read here runs past the block's end.
bool ReadIfd(const Tiff& tiff, std::uint32_t offset, std::vector<Entry>& entries) {
    const std::uint64_t size = tiff.size();
    if (std::uint64_t(offset) + 2 > size)
        return false;
    const std::uint16_t count = tiff.U16(offset);
    // Two bytes of count, then twelve per entry: an IFD at 8 with 2 entries needs 8 + 2 + 24 = 34
    // bytes. The sum is made in 64 bits so that an offset near the top of 32 bits cannot wrap
    // round and pass.
    if (std::uint64_t(offset) + 2 + std::uint64_t(count) * 12 > size)
        return false;
    for (std::uint16_t i = 0; i < count; ++i) {
        const std::size_t at = std::size_t(offset) + 2 + std::size_t(i) * 12;
        Entry entry{tiff.U16(at), tiff.U16(at + 2), tiff.U32(at + 4), at + 8};
        const std::size_t unit = TypeSize(entry.type);
        if (unit != 0) {
            const std::uint64_t bytes = std::uint64_t(unit) * entry.count;
            // Four ASCII characters or one long fit inline, in the range already checked; five
            // characters, or one rational of 8 bytes, are stored at an offset that needs its own
            // check.
            if (bytes > 4) {
                const std::uint32_t where = tiff.U32(at + 8);
                if (std::uint64_t(where) + bytes > size)
                    return false;
                entry.value = where;
            }
        }
        entries.push_back(entry);
    }
    return true;
}

// The first of duplicate tags wins. The pointer leads into `entries` and holds only while that
// vector is unchanged; null means the tag is absent, which the value readers accept.
const Entry* Find(const std::vector<Entry>& entries, std::uint16_t tag) {
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [tag](const Entry& e) { return e.tag == tag; });
    return found == entries.end() ? nullptr : &*found;
}

// An ASCII value up to its first NUL, only when every character is printable.
std::string Ascii(const Tiff& tiff, const Entry* entry, std::size_t longest) {
    if (entry == nullptr || entry->type != kAscii || entry->count == 0)
        return {};
    std::string text;
    for (std::uint32_t i = 0; i < entry->count; ++i) {
        const std::uint8_t c = tiff.Byte(entry->value + i);
        if (c == 0)
            break;
        // Length is tested before the character is added, so a NUL right after `longest`
        // characters is accepted: with a limit of 1, "N" and a NUL give "N", while "NE" gives
        // nothing rather than a cut text.
        if (c < 0x20 || c > 0x7E || text.size() == longest)
            return {};
        text += char(c);
    }
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// "2024:06:01 14:03:59": digits where digits belong.
bool IsDate(const std::string& text) {
    static constexpr char kShape[] = "dddd:dd:dd dd:dd:dd";
    if (text.size() != sizeof kShape - 1)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (kShape[i] == 'd' ? !digit : text[i] != kShape[i])
            return false;
    }
    return true;
}

// Expects text from Ascii, whose characters lie between 0x20 and 0x7E, so the plain chars handed
// to isdigit are never negative.
bool IsOffset(const std::string& text) {
    return text.size() == 6 && (text[0] == '+' || text[0] == '-') && std::isdigit(text[1]) &&
           std::isdigit(text[2]) && text[3] == ':' && std::isdigit(text[4]) &&
           std::isdigit(text[5]);
}

// An entry of another type or count is treated as no pointer, so its sub-IFD is passed over and
// the rest of the block still counts. A pointer that reads but leads to a broken IFD empties the
// whole result in ReadPhotoDetails.
std::optional<std::uint32_t> Pointer(const Tiff& tiff, const Entry* entry) {
    if (entry == nullptr || entry->count != 1 || (entry->type != kLong && entry->type != kIfd))
        return std::nullopt;
    return tiff.U32(entry->value);
}

// ReadIfd has already placed all `count` times 8 bytes inside the block. On false, `out` may be
// partly written, so callers must drop it.
bool Rationals(const Tiff& tiff, const Entry* entry, Rational* out, std::uint32_t count) {
    if (entry == nullptr || entry->type != kRational || entry->count != count)
        return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        out[i] = {tiff.U32(entry->value + 8 * i), tiff.U32(entry->value + 8 * i + 4)};
        if (out[i].denominator == 0)
            return false;
    }
    return true;
}

char Ref(const Tiff& tiff, const Entry* entry, const char* allowed) {
    const std::string text = Ascii(tiff, entry, 1);
    return text.size() == 1 && std::strchr(allowed, text[0]) ? text[0] : '\0';
}

// Both letters and both coordinates must read, or there is no position at all. A block without a
// GPS sub-IFD ends here too, since Find returns null on the empty list.
std::optional<GpsPosition> Position(const Tiff& tiff, const std::vector<Entry>& gps) {
    GpsPosition position;
    position.latitudeRef = Ref(tiff, Find(gps, kLatitudeRef), "NS");
    position.longitudeRef = Ref(tiff, Find(gps, kLongitudeRef), "EW");
    if (!position.latitudeRef || !position.longitudeRef ||
        !Rationals(tiff, Find(gps, kLatitude), position.latitude.data(), 3) ||
        !Rationals(tiff, Find(gps, kLongitude), position.longitude.data(), 3))
        return std::nullopt;
    // An altitude that does not read leaves none behind: what is kept is
    // exactly what a new block says.
    const Entry* ref = Find(gps, kAltitudeRef);
    Rational altitude;
    if (ref && ref->type == kByte && ref->count == 1 && tiff.Byte(ref->value) <= 1 &&
        Rationals(tiff, Find(gps, kAltitude), &altitude, 1)) {
        position.hasAltitude = true;
        position.altitudeRef = tiff.Byte(ref->value);
        position.altitude = altitude;
    }
    return position;
}

}  // namespace

PhotoDetails ReadPhotoDetails(std::span<const std::uint8_t> bytes) {
    Tiff tiff(bytes);
    std::uint32_t first = 0;
    std::vector<Entry> ifd0, exif, gps;
    if (!tiff.ReadHeader(first) || !ReadIfd(tiff, first, ifd0))
        return {};
    const std::optional<std::uint32_t> exifAt = Pointer(tiff, Find(ifd0, kExifIfd));
    const std::optional<std::uint32_t> gpsAt = Pointer(tiff, Find(ifd0, kGpsIfd));
    // Loops are ruled out before each read. `gpsAt == exifAt` compares optionals; with `gpsAt`
    // set, it is true only when both hold the same offset.
    if ((exifAt && (*exifAt == first || !ReadIfd(tiff, *exifAt, exif))) ||
        (gpsAt && (*gpsAt == first || gpsAt == exifAt || !ReadIfd(tiff, *gpsAt, gps))))
        return {};
    PhotoDetails details;
    details.make = Ascii(tiff, Find(ifd0, kMake), kMaxNameLength);
    details.model = Ascii(tiff, Find(ifd0, kModel), kMaxNameLength);
    details.dateTaken = Ascii(tiff, Find(exif, kDateTaken), 19);
    if (!IsDate(details.dateTaken))
        details.dateTaken.clear();
    details.dateOffset = Ascii(tiff, Find(exif, kDateOffset), 6);
    // Runs after the date has been checked and perhaps cleared, so an offset is never kept without
    // its date.
    if (details.dateTaken.empty() || !IsOffset(details.dateOffset))
        details.dateOffset.clear();
    details.position = Position(tiff, gps);
    return details;
}

std::span<const std::uint8_t> TiffOfExifChunk(std::span<const std::uint8_t> block) {
    static constexpr std::uint8_t kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
    if (block.size() >= 6 && std::memcmp(block.data(), kExif, 6) == 0)
        return block.subspan(6);
    return block;
}

std::span<const std::uint8_t> TiffOfHeifExif(std::span<const std::uint8_t> item) {
    if (item.size() < 4)
        return {};
    // Each of the upper bytes is widened before its shift, as a first byte of 0x80 or more shifted
    // by 24 would not fit an int. A word of 6 ahead of "Exif\0\0" makes the TIFF structure start
    // at 4 + 6 = 10.
    const std::uint64_t skip = std::uint64_t(item[0]) << 24 | std::uint64_t(item[1]) << 16 |
                               std::uint64_t(item[2]) << 8 | item[3];
    if (skip > item.size() - 4)
        return {};
    return item.subspan(4 + std::size_t(skip));
}

// Every rule but AlsoLocation loses the position, so a rule added later withholds it until this
// test is changed.
PhotoDetails Allowed(const PhotoDetails& details, DetailsRule rule) {
    PhotoDetails allowed;
    if (rule == DetailsRule::Nothing)
        return allowed;
    allowed = details;
    if (rule != DetailsRule::AlsoLocation)
        allowed.position.reset();
    return allowed;
}

}  // namespace pixcinch::codec

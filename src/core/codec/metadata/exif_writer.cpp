// Writing the kept details as a minimal TIFF structure: IFD0 with the
// camera and the pointers, an Exif IFD with the date, a GPS IFD with the
// position, each IFD's entries in tag order followed by its longer values.

#include "core/codec/metadata/exif_writer.h"

#include <string>

namespace pixcinch::codec {
namespace {

enum Type : std::uint16_t { kByte = 1, kAscii = 2, kLong = 4, kRational = 5, kUndefined = 7 };

struct Field {
    std::uint16_t tag;
    std::uint16_t type;
    std::uint32_t count;
    std::vector<std::uint8_t> value;  // little-endian, count * the type's size
};

void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

Field Text(std::uint16_t tag, const std::string& text) {
    std::vector<std::uint8_t> value(text.begin(), text.end());
    value.push_back(0);
    return {tag, kAscii, std::uint32_t(value.size()), value};
}

Field Rationals(std::uint16_t tag, const Rational* values, std::uint32_t count) {
    Field field{tag, kRational, count, {}};
    for (std::uint32_t i = 0; i < count; ++i) {
        Put32(field.value, values[i].numerator);
        Put32(field.value, values[i].denominator);
    }
    return field;
}

Field Pointer(std::uint16_t tag) {
    return {tag, kLong, 1, {0, 0, 0, 0}};  // the offset is filled in once known
}

// Bytes the IFD takes with its values that do not fit in an entry.
std::size_t IfdSize(const std::vector<Field>& fields) {
    std::size_t size = 2 + 12 * fields.size() + 4;
    for (const Field& field : fields)
        size += field.value.size() > 4 ? field.value.size() + field.value.size() % 2 : 0;
    return size;
}

// Appends the IFD at `out.size()` (relative to the TIFF header at `base`).
void PutIfd(std::vector<std::uint8_t>& out, std::size_t base, const std::vector<Field>& fields) {
    const std::size_t start = out.size() - base;
    std::size_t data = start + 2 + 12 * fields.size() + 4;
    std::vector<std::uint8_t> extra;
    Put16(out, std::uint32_t(fields.size()));
    for (const Field& field : fields) {
        Put16(out, field.tag);
        Put16(out, field.type);
        Put32(out, field.count);
        if (field.value.size() <= 4) {
            std::vector<std::uint8_t> inline4 = field.value;
            inline4.resize(4, 0);
            out.insert(out.end(), inline4.begin(), inline4.end());
        } else {
            Put32(out, std::uint32_t(data + extra.size()));
            extra.insert(extra.end(), field.value.begin(), field.value.end());
            if (field.value.size() % 2)
                extra.push_back(0);  // values start on a word boundary
        }
    }
    Put32(out, 0);  // no next IFD: no thumbnail
    out.insert(out.end(), extra.begin(), extra.end());
}

void SetPointer(std::vector<Field>& fields, std::uint16_t tag, std::size_t offset) {
    for (Field& field : fields)
        if (field.tag == tag)
            field.value = {std::uint8_t(offset), std::uint8_t(offset >> 8),
                           std::uint8_t(offset >> 16), std::uint8_t(offset >> 24)};
}

}  // namespace

std::vector<std::uint8_t> ExifSegment(const PhotoDetails& details) {
    std::vector<Field> ifd0, exif, gps;
    if (!details.make.empty())
        ifd0.push_back(Text(0x010F, details.make));
    if (!details.model.empty())
        ifd0.push_back(Text(0x0110, details.model));
    if (!details.dateTaken.empty()) {
        ifd0.push_back(Pointer(0x8769));
        exif.push_back({0x9000, kUndefined, 4, {'0', '2', '3', '2'}});
        exif.push_back(Text(0x9003, details.dateTaken));
        if (!details.dateOffset.empty())
            exif.push_back(Text(0x9011, details.dateOffset));
    }
    if (const auto& p = details.position) {
        ifd0.push_back(Pointer(0x8825));
        gps.push_back({0x0000, kByte, 4, {2, 3, 0, 0}});
        gps.push_back(Text(0x0001, std::string(1, p->latitudeRef)));
        gps.push_back(Rationals(0x0002, p->latitude.data(), 3));
        gps.push_back(Text(0x0003, std::string(1, p->longitudeRef)));
        gps.push_back(Rationals(0x0004, p->longitude.data(), 3));
        if (p->hasAltitude) {
            gps.push_back({0x0005, kByte, 1, {p->altitudeRef}});
            gps.push_back(Rationals(0x0006, &p->altitude, 1));
        }
    }
    if (ifd0.empty())
        return {};
    const std::size_t exifAt = 8 + IfdSize(ifd0);
    const std::size_t gpsAt = exifAt + (exif.empty() ? 0 : IfdSize(exif));
    SetPointer(ifd0, 0x8769, exifAt);
    SetPointer(ifd0, 0x8825, gpsAt);

    std::vector<std::uint8_t> out = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0};
    const std::size_t base = 6;
    PutIfd(out, base, ifd0);
    if (!exif.empty())
        PutIfd(out, base, exif);
    if (!gps.empty())
        PutIfd(out, base, gps);
    // The kept texts are short by the reader's rules; a block that would not
    // fit its segment is not written at all rather than written cut.
    if (out.size() > kMaxApp1Payload)
        return {};
    return out;
}

}  // namespace pixcinch::codec

namespace pixcinch::codec {

NewDetails DetailsToWrite(std::span<const std::uint8_t> tiff, DetailsRule rule) {
    if (rule == DetailsRule::Nothing)
        return {};
    const PhotoDetails allowed = Allowed(ReadPhotoDetails(tiff), rule);
    NewDetails details;
    details.segment = ExifSegment(allowed);
    if (!details.segment.empty())
        details.kept = allowed.Kept();
    return details;
}

}  // namespace pixcinch::codec

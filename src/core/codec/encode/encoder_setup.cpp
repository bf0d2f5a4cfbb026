// Setting the compressor up for the new picture: size, colours, quality,
// sampling and scans.

#include "core/codec/encode/encoder_setup.h"

#include <iterator>

namespace pixcinch::jpeg {

// Sets the compressor's parameters inside one Guard call, and without a created compressor returns
// false before touching it. The defaults come first, then the tables, sampling and scans that
// override them. Where libjpeg makes the coefficients itself, compression is also started here and
// the metadata written; with our own, the compressor is left configured but not started.
bool ConfigureEncoder(Encoder& encoder, J_COLOR_SPACE planeSpace, const ShrinkPlan& plan,
                      Quality quality, std::FILE* out) {
    jpeg_compress_struct& enc = encoder.info;
    const Layout& layout = plan.layout;
    return encoder.created && Guard(encoder.errors, [&] {
               jpeg_stdio_dest(&enc, out);
               enc.image_width = JDIMENSION(plan.targetW);
               enc.image_height = JDIMENSION(plan.targetH);
               enc.input_components = layout.channels;
               enc.in_color_space = plan.planar ? planeSpace : layout.encodeFrom;
               // Reads the input colour space and component count set above, and resets tables,
               // sampling and scans, so every choice below must follow it.
               jpeg_set_defaults(&enc);
               // Fills both tables at the luma's quality; the branches below replace what differs.
               // TRUE keeps the steps within baseline's 1 to 255.
               jpeg_set_quality(&enc, quality.luma, TRUE);
               if (plan.ownCoefficients) {
                   jpeg_add_quant_table(&enc, 0, kFlatterLuminance,
                                        jpeg_quality_scaling(quality.luma), TRUE);
                   // The scaling raises anything below 1 to 1, so a low colour quality less the
                   // cut still gives a valid table.
                   jpeg_add_quant_table(&enc, 1, kColourTable,
                                        jpeg_quality_scaling(quality.colour - kColourQualityCut),
                                        TRUE);
               } else if (quality.colour != quality.luma) {
                   jpeg_add_quant_table(&enc, 1, kStandardChrominance,
                                        jpeg_quality_scaling(quality.colour), TRUE);
               }
               if (layout.channels == 3) {
                   // 4:2:0: the eye cannot tell at photo sizes, and it halves the
                   // colour data of a 4:4:4 source.
                   enc.comp_info[0].h_samp_factor = 2;
                   enc.comp_info[0].v_samp_factor = 2;
               }
               enc.raw_data_in = plan.planar && !plan.ownCoefficients ? TRUE : FALSE;
               enc.optimize_coding = plan.optimise ? TRUE : FALSE;
               // Widened before multiplying: 50000 x 50000 is 2.5 billion, past a 32-bit int.
               if (plan.optimise &&
                   std::int64_t(plan.targetW) * plan.targetH <= kProgressivePixels) {
                   if (plan.planar && layout.channels == 3) {
                       const ColourScript& script = kColourScripts[0];
                       // libjpeg keeps this pointer rather than a copy, and ColourScriptOf
                       // recognises a script by it.
                       enc.scan_info = script.script.data();
                       enc.num_scans = int(script.script.size());
                   } else {
                       jpeg_simple_progression(&enc);
                   }
               }
               if (!plan.ownCoefficients) {
                   // Markers are accepted only between this call and the first row of samples.
                   jpeg_start_compress(&enc, TRUE);
                   WriteDetails(enc, plan.exif);
                   if (!plan.icc.empty()) {
                       jpeg_write_icc_profile(&enc, plan.icc.data(), unsigned(plan.icc.size()));
                   }
               }
           });
}

void WriteDetails(jpeg_compress_struct& enc, const std::vector<unsigned char>& exif) {
    // An empty vector writes no marker at all; libjpeg raises an error above 65533 bytes.
    if (!exif.empty()) {
        jpeg_write_marker(&enc, JPEG_APP0 + 1, exif.data(), unsigned(exif.size()));
    }
}

}  // namespace pixcinch::jpeg

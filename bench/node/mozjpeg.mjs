// The bytes anchor of the sweep: one picture resized once with sharp's
// Lanczos-3 to exactly WxH (upright, as its Exif says), then written with the
// mozjpeg encoder sharp ships at every quality asked for.
//
// usage: node mozjpeg.mjs <input.jpg> <width> <height> <output-prefix> <quality>...
// writes <output-prefix>-q<quality>.jpg for each quality.
import sharp from 'sharp';

const [input, width, height, prefix, ...qualities] = process.argv.slice(2);
if (!input || !prefix || qualities.length === 0) {
  console.error('usage: node mozjpeg.mjs <input.jpg> <width> <height> <output-prefix> <quality>...');
  process.exit(2);
}

// Resizing once and encoding the pixels many times keeps the qualities on the
// same pixels, so only the encoder differs between them. The stored values are
// resized as they are (no conversion to sRGB), as the editor and the reference
// of the sweep treat them.
const { data, info } = await sharp(input, { ignoreIcc: true })
  .autoOrient()
  .resize(Number(width), Number(height), { fit: 'fill', kernel: 'lanczos3' })
  .raw()
  .toBuffer({ resolveWithObject: true });
const raw = { raw: { width: info.width, height: info.height, channels: info.channels } };
for (const quality of qualities) {
  await sharp(data, raw)
    .jpeg({ quality: Number(quality), mozjpeg: true })
    .toFile(`${prefix}-q${quality}.jpg`);
}

/* Writes CMYK pixels (raw, 0 = no ink, as ImageMagick's "cmyk:" gives them)
 * as a JPEG coded as CMYK (ImageMagick writes YCCK), in one of two ways:
 *   adobe  with Adobe's marker (transform 0), the values inverted as Adobe
 *          stores them
 *   plain  without Adobe's marker, the values as they are
 * usage: make_cmyk_jpeg MODE WIDTH HEIGHT IN.cmyk OUT.jpg */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <jpeglib.h>

int main(int argc, char** argv) {
    if (argc != 6)
        return 2;
    const int adobe = strcmp(argv[1], "adobe") == 0;
    const int width = atoi(argv[2]), height = atoi(argv[3]);
    FILE* in = fopen(argv[4], "rb");
    FILE* out = fopen(argv[5], "wb");
    if (!in || !out)
        return 1;
    const size_t bytes = (size_t)width * height * 4;
    unsigned char* pixels = malloc(bytes);
    if (fread(pixels, 1, bytes, in) != bytes)
        return 1;
    if (adobe)
        for (size_t i = 0; i < bytes; ++i)
            pixels[i] = (unsigned char)(255 - pixels[i]);
    struct jpeg_compress_struct enc;
    struct jpeg_error_mgr errors;
    enc.err = jpeg_std_error(&errors);
    jpeg_create_compress(&enc);
    jpeg_stdio_dest(&enc, out);
    enc.image_width = (JDIMENSION)width;
    enc.image_height = (JDIMENSION)height;
    enc.input_components = 4;
    enc.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&enc);
    jpeg_set_colorspace(&enc, JCS_CMYK);
    enc.write_Adobe_marker = adobe ? TRUE : FALSE;
    jpeg_set_quality(&enc, 95, TRUE);
    jpeg_start_compress(&enc, TRUE);
    while (enc.next_scanline < enc.image_height) {
        JSAMPROW row = pixels + (size_t)enc.next_scanline * width * 4;
        jpeg_write_scanlines(&enc, &row, 1);
    }
    jpeg_finish_compress(&enc);
    jpeg_destroy_compress(&enc);
    fclose(out);
    fclose(in);
    free(pixels);
    return 0;
}

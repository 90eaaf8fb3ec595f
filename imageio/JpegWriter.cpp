/*
 * Compresses RGB rows into a JPEG and hands the bytes to the caller's sink through a fixed buffer.
 * The calls run in order: begin() sets libjpeg up and starts the file, addRows() feeds scanlines,
 * finish() flushes the end. All of them share one State, which libjpeg's callbacks reach through
 * client_data. A libjpeg error or a sink that returns false ends in errorExit(), which jumps back
 * into the running method; that sets `failed`, and later addRows() and finish() calls return
 * false.
 */
#include "imageio/JpegWriter.h"

#include "imageio/Logging.h"

#include <FreeImage.h>
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>
#include <vector>

namespace JpegWriter {

namespace {
// What FreeImage's writer buffers before each write; only the sizes of the
// writes depend on it, never the file.
constexpr size_t kOutputBytes = 4096;
} // namespace

// The library's objects, apart from the class so that the longjmp out of
// a fault crosses only plain C structures.
struct Encoder::State
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    jpeg_destination_mgr destination{};
    std::jmp_buf jump{};
    char message[JMSG_LENGTH_MAX] = {};
    // Set once jpeg_create_compress() has returned; the destructor releases the library's memory
    // only then, and a second begin() is refused.
    bool created = false;
    bool failed = false;
    Picture picture;
    Settings settings;
    Sink sink;
    std::vector<unsigned char> out = std::vector<unsigned char>(kOutputBytes);
};

namespace {
Encoder::State& stateOf(j_common_ptr info)
{
    return *static_cast<Encoder::State*>(info->client_data);
}

// libjpeg requires that error_exit not return. The message is formatted before the jump, while the
// error's parameters are still at hand, and stays in the State for message().
[[noreturn]] void errorExit(j_common_ptr info)
{
    Encoder::State& state = stateOf(info);
    (*info->err->format_message)(info, state.message);
    std::longjmp(state.jump, 1);
}

void outputMessage(j_common_ptr info)
{
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    qCDebug(lcImageIo) << "libjpeg:" << text;
}

void initDestination(j_compress_ptr info)
{
    Encoder::State& state = stateOf(reinterpret_cast<j_common_ptr>(info));
    info->dest->next_output_byte = state.out.data();
    info->dest->free_in_buffer = state.out.size();
}

// Called when the buffer is full. The whole buffer goes out whatever free_in_buffer says, as
// libjpeg's contract asks, and both fields are reset for the next fill.
boolean emptyOutputBuffer(j_compress_ptr info)
{
    Encoder::State& state = stateOf(reinterpret_cast<j_common_ptr>(info));
    if (!state.sink(state.out.data(), state.out.size()))
        ERREXIT(info, JERR_FILE_WRITE);
    info->dest->next_output_byte = state.out.data();
    info->dest->free_in_buffer = state.out.size();
    return TRUE;
}

void termDestination(j_compress_ptr info)
{
    Encoder::State& state = stateOf(reinterpret_cast<j_common_ptr>(info));
    // Only the used part goes out: with 1000 of 4096 bytes still free, 3096 are written.
    const size_t left = state.out.size() - info->dest->free_in_buffer;
    if (left > 0 && !state.sink(state.out.data(), left))
        ERREXIT(info, JERR_FILE_WRITE);
}

// Chroma stays at 1 x 1, so the luma factors alone set the ratio: 2 and 2 give one chroma sample
// for every 2 x 2 pixels.
void setSampling(jpeg_compress_struct& info, int h, int v)
{
    info.comp_info[0].h_samp_factor = h;
    info.comp_info[0].v_samp_factor = v;
    for (int c = 1; c < 3; ++c) {
        info.comp_info[c].h_samp_factor = 1;
        info.comp_info[c].v_samp_factor = 1;
    }
}

// The parameters FreeImage's writer sets, in its order, for a 24-bit
// bitmap.
void configure(Encoder::State& state)
{
    jpeg_compress_struct& info = state.info;
    info.image_width = state.picture.width;
    info.image_height = state.picture.height;
    info.in_color_space = JCS_RGB;
    info.input_components = 3;
    // Reads in_color_space, so that is set first, and resets the other parameters, so every choice
    // below must follow it.
    jpeg_set_defaults(&info);
    const Settings& settings = state.settings;
    if (settings.progressive)
        jpeg_simple_progression(&info);
    if (settings.optimize)
        info.optimize_coding = TRUE;
    // Dots per metre to dots per inch, rounded: 2835 x 0.0254 + 0.5 = 72.509, stored as 72.
    info.X_density = UINT16(0.5 + 0.0254 * state.picture.dotsPerMeterX);
    info.Y_density = UINT16(0.5 + 0.0254 * state.picture.dotsPerMeterY);
    info.density_unit = 1; // dots per inch
    if (settings.baseline) {
        info.write_JFIF_header = FALSE;
        info.write_Adobe_marker = FALSE;
    }
    switch (settings.subsampling) {
    case Subsampling::S411:
        setSampling(info, 4, 1);
        break;
    case Subsampling::S420:
        setSampling(info, 2, 2);
        break;
    case Subsampling::S422:
        setSampling(info, 2, 1);
        break;
    case Subsampling::S444:
        setSampling(info, 1, 1);
        break;
    }
    // TRUE holds the quantization table entries to 255, the limit for baseline files.
    jpeg_set_quality(&info, std::clamp(settings.quality, 1, 100), TRUE);
}
} // namespace

Settings Settings::fromFreeImageFlags(int flags)
{
    Settings settings;
    // A named quality wins over the number in the low 7 bits, and the highest named one wins over
    // the others. A number above 100, such as 120, is kept here and clamped in configure().
    const auto has = [flags](int flag) { return (flags & flag) == flag; };
    if (has(JPEG_QUALITYSUPERB))
        settings.quality = 100;
    else if (has(JPEG_QUALITYGOOD))
        settings.quality = 75;
    else if (has(JPEG_QUALITYNORMAL))
        settings.quality = 50;
    else if (has(JPEG_QUALITYAVERAGE))
        settings.quality = 25;
    else if (has(JPEG_QUALITYBAD))
        settings.quality = 10;
    else if ((flags & 0x7F) != 0)
        settings.quality = flags & 0x7F;
    if (has(JPEG_SUBSAMPLING_411))
        settings.subsampling = Subsampling::S411;
    else if (has(JPEG_SUBSAMPLING_420))
        settings.subsampling = Subsampling::S420;
    else if (has(JPEG_SUBSAMPLING_422))
        settings.subsampling = Subsampling::S422;
    else if (has(JPEG_SUBSAMPLING_444))
        settings.subsampling = Subsampling::S444;
    settings.progressive = has(JPEG_PROGRESSIVE);
    settings.optimize = has(JPEG_OPTIMIZE);
    settings.baseline = has(JPEG_BASELINE);
    return settings;
}

Encoder::Encoder(const Picture& picture, const Settings& settings, Sink sink)
    : m_state(std::make_unique<State>())
{
    m_state->picture = picture;
    m_state->settings = settings;
    m_state->sink = std::move(sink);
}

Encoder::~Encoder()
{
    if (m_state->created)
        jpeg_destroy_compress(&m_state->info);
}

// Each call into the library returns here through longjmp on a fault; only
// plain data lives in these frames.
bool Encoder::begin()
{
    State& state = *m_state;
    if (state.created || state.picture.width == 0 || state.picture.height == 0 ||
        state.picture.width > JPEG_MAX_DIMENSION || state.picture.height > JPEG_MAX_DIMENSION)
        return false;
    // Fills in the whole error manager, so the two handlers are replaced after it.
    state.info.err = jpeg_std_error(&state.errors);
    state.errors.error_exit = errorExit;
    state.errors.output_message = outputMessage;
    state.info.client_data = &state;
    // Armed anew in each method that calls libjpeg, because a jump target is valid only until the
    // function that set it returns.
    if (setjmp(state.jump)) {
        state.failed = true;
        return false;
    }
    jpeg_create_compress(&state.info);
    state.created = true;
    state.destination.init_destination = initDestination;
    state.destination.empty_output_buffer = emptyOutputBuffer;
    state.destination.term_destination = termDestination;
    // jpeg_create_compress() clears the structure except for err and client_data, so the
    // destination is attached after it, and before jpeg_start_compress(), which calls
    // initDestination().
    state.info.dest = &state.destination;
    configure(state);
    jpeg_start_compress(&state.info, TRUE);
    return true;
}

bool Encoder::addRows(const unsigned char* rows, size_t count, size_t stride)
{
    State& state = *m_state;
    if (!state.created || state.failed)
        return false;
    // Too many rows are refused whole without setting `failed`: with 90 of 100 rows written, 11
    // are turned down and 10 still fit.
    if (count > state.info.image_height - state.info.next_scanline)
        return false;
    if (setjmp(state.jump)) {
        state.failed = true;
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        JSAMPROW row = const_cast<JSAMPROW>(rows + i * stride);
        // The returned count needs no check, since emptyOutputBuffer() never suspends: the row is
        // taken or errorExit() jumps.
        jpeg_write_scanlines(&state.info, &row, 1);
    }
    return true;
}

bool Encoder::finish()
{
    State& state = *m_state;
    if (!state.created || state.failed || state.info.next_scanline != state.info.image_height)
        return false;
    if (setjmp(state.jump)) {
        state.failed = true;
        return false;
    }
    // Runs termDestination(), so the sink gets its last bytes here and can still make the file
    // fail.
    jpeg_finish_compress(&state.info);
    return true;
}

// Empty when a method refused the call itself, before libjpeg raised any error.
const char* Encoder::message() const
{
    return m_state->message;
}

} // namespace JpegWriter

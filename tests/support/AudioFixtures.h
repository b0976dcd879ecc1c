#pragma once

// Builders of small sound files in memory: WAV byte by byte, MP3 frames by
// hand and a tone encoded with libmp3lame. Used by the audio tests and to
// write the fuzzers' seed corpora. A builder that fails aborts (it is a bug
// in the fixture).

#include "support/ImageFixtures.h"

#include <lame/lame.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace test
{

/// One RIFF chunk: a four-character id and its body. The declared size is
/// the body's unless `declaredSize` is set; an odd body gets its pad byte
/// unless `pad` is false.
struct WavChunk
{
    std::string id;
    Bytes body;
    bool pad = true;
    int64_t declaredSize = -1;
};

/// The body of a "fmt " chunk: 16 bytes, or 18 with a zero extra-size field.
inline Bytes wavFormatBody(uint32_t tag, uint32_t channels, uint32_t rate, uint32_t bits, bool extraSize = false)
{
    Bytes b;
    const uint32_t blockAlign = channels * bits / 8;
    put16(b, tag);
    put16(b, channels);
    put32(b, rate);
    put32(b, rate * blockAlign);
    put16(b, blockAlign);
    put16(b, bits);
    if (extraSize)
        put16(b, 0);
    return b;
}

/// "RIFF", the size of what follows, "WAVE" and the chunks in order.
inline Bytes makeWav(const std::vector<WavChunk>& chunks)
{
    Bytes body;
    for (const WavChunk& c : chunks)
    {
        for (int i = 0; i < 4; ++i)
            put8(body, i < static_cast<int>(c.id.size()) ? static_cast<uint8_t>(c.id[i]) : ' ');
        put32(body, c.declaredSize >= 0 ? static_cast<uint32_t>(c.declaredSize) : static_cast<uint32_t>(c.body.size()));
        append(body, c.body);
        if (c.pad && c.body.size() % 2 != 0)
            put8(body, 0);
    }
    Bytes b = {'R', 'I', 'F', 'F'};
    put32(b, static_cast<uint32_t>(body.size() + 4));
    append(b, Bytes{'W', 'A', 'V', 'E'});
    append(b, body);
    return b;
}

/// A canonical PCM file: "fmt " then "data".
inline Bytes makePcmWav(uint32_t channels, uint32_t rate, uint32_t bits, const Bytes& data)
{
    return makeWav({{"fmt ", wavFormatBody(1, channels, rate, bits)}, {"data", data}});
}

/// 16-bit little-endian samples as bytes.
inline Bytes samples16(const std::vector<int16_t>& samples)
{
    Bytes b;
    for (int16_t s : samples)
        put16(b, static_cast<uint16_t>(s));
    return b;
}

/// MPEG-1 layer III frames at 128 kbit/s, 44100 Hz, joint stereo (header FF
/// FB 90 64), each zero-padded to its 417 bytes: silence to a decoder.
inline Bytes makeSilentMp3Frames(int count)
{
    Bytes b;
    for (int i = 0; i < count; ++i)
    {
        Bytes frame(417, 0);
        frame[0] = 0xFF;
        frame[1] = 0xFB;
        frame[2] = 0x90;
        frame[3] = 0x64;
        append(b, frame);
    }
    return b;
}

/// An empty ID3v2.3 tag of `padding` bytes, as taggers put before MP3 data.
inline Bytes makeId3Tag(uint32_t padding)
{
    Bytes b = {'I', 'D', '3', 3, 0, 0};
    // A syncsafe size: seven bits per byte.
    for (int shift = 21; shift >= 0; shift -= 7)
        put8(b, (padding >> shift) & 0x7F);
    append(b, Bytes(padding, 0));
    return b;
}

/// A sine tone of `frames` sample frames encoded by libmp3lame at 128
/// kbit/s, with its LAME info frame (encoder delay and padding) in front.
inline Bytes makeMp3Tone(int rate, int channels, int frames, double frequency = 440.0)
{
    lame_global_flags* lame = lame_init();
    if (!lame)
        std::abort();
    lame_set_in_samplerate(lame, rate);
    lame_set_out_samplerate(lame, rate);
    lame_set_num_channels(lame, channels);
    lame_set_mode(lame, channels == 1 ? MONO : JOINT_STEREO);
    lame_set_brate(lame, 128);
    lame_set_quality(lame, 5);
    if (lame_init_params(lame) < 0)
        std::abort();

    std::vector<short> pcm(static_cast<size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            pcm[static_cast<size_t>(i) * channels + c] =
                static_cast<short>(12000.0 * std::sin(2.0 * M_PI * frequency * (i + 7 * c) / rate));

    Bytes out(static_cast<size_t>(frames) * 5 / 4 + 7200 + 16384);
    int size = channels == 1
                   ? lame_encode_buffer(lame, pcm.data(), pcm.data(), frames, out.data(), static_cast<int>(out.size()))
                   : lame_encode_buffer_interleaved(lame, pcm.data(), frames, out.data(), static_cast<int>(out.size()));
    if (size < 0)
        std::abort();
    const int flushed = lame_encode_flush(lame, out.data() + size, static_cast<int>(out.size()) - size);
    if (flushed < 0)
        std::abort();
    size += flushed;
    // The info frame was written empty at the start; fill it in now.
    unsigned char tag[2880];
    const size_t tagSize = lame_get_lametag_frame(lame, tag, sizeof tag);
    if (tagSize > 0 && tagSize <= static_cast<size_t>(size))
        std::copy(tag, tag + tagSize, out.begin());
    lame_close(lame);
    out.resize(static_cast<size_t>(size));
    return out;
}

} // namespace test

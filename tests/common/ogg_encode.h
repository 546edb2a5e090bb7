// Ogg Vorbis made by the tests themselves with libvorbisenc (link vorbisenc,
// vorbis and ogg): PCM from a function of frame and channel, encoded in
// chunks of 1024 frames, the pages handed to a sink as they are made. The
// same samples, quality and stream serial give the same bytes every time.
#pragma once

#include <vorbis/vorbisenc.h>

#include <functional>

namespace testcommon {

// Takes `size` bytes of the stream; false stops the encoding.
using OggSink = std::function<bool(const unsigned char* bytes, long size)>;

namespace detail {

inline bool PutPages(const OggSink& sink, ogg_stream_state* os, bool flush) {
    ogg_page page;
    while (flush ? ogg_stream_flush(os, &page) : ogg_stream_pageout(os, &page)) {
        if (!sink(page.header, page.header_len) || !sink(page.body, page.body_len)) return false;
    }
    return true;
}

} // namespace detail

// Encodes `frames` frames of `channels` channels at `rate` with VBR quality
// `quality`; sample(frame, channel) gives values in [-1, 1]. False when the
// encoder refuses the set-up or the sink refuses bytes.
inline bool EncodeVorbis(int channels, int rate, float quality, int serial, int frames,
                         const std::function<float(int frame, int channel)>& sample,
                         const OggSink& sink) {
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) {
        vorbis_info_clear(&vi);
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, serial);

    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    bool ok = detail::PutPages(sink, &os, true);

    const int chunk = 1024;
    int done = 0;
    bool eos = false;
    while (ok && !eos) {
        int n = frames - done < chunk ? frames - done : chunk;
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&vd, n);
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < n; ++i)
                    buffer[c][i] = sample(done + i, c);
            vorbis_analysis_wrote(&vd, n);
            done += n;
        } else {
            vorbis_analysis_wrote(&vd, 0);
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                ok = ok && detail::PutPages(sink, &os, false);
                if (packet.e_o_s) eos = true;
            }
        }
    }
    ok = ok && detail::PutPages(sink, &os, true);

    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return ok;
}

} // namespace testcommon

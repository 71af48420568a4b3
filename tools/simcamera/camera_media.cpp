/*
 * Builds the camera's media once. For each size, encodeVideo draws a moving test picture per
 * frame, encodes it with libx264 or libx265 using settings that force a key frame every gop frames
 * and no B-frames, then checks the stream. encodeAudio encodes a continuous sine tone to AAC and
 * strips each frame's ADTS head. CameraMedia::make validates the options, runs both encoders and
 * returns null with a reason at the first failure. startsWithParameterSets is the check
 * encodeVideo applies to every key frame.
 */
#include "simcamera/camera_media.h"

#include <cmath>
#include <numbers>

#include "media/audio/aac_encoder.h"
#include "media/audio/adts.h"
#include "media/audio/ffmpeg_ptr.h"
#include "media/bitstream/nal_scan.h"

extern "C" {
#include <libavutil/opt.h>
}

// libx265 keeps a few blocks of every encoder it opens past the encoder's
// close; leak checks of processes that run the camera look past them.
extern "C" const char* __lsan_default_suppressions() { return "leak:libx265.so\n"; }

namespace norvale::simcamera {
namespace {

using media::CodecContextPtr;
using media::FramePtr;
using media::PacketPtr;

// A moving picture, so that frames differ and a decoder has work to do.
void drawPicture(AVFrame* f, int index) {
  // Luma is a diagonal ramp that slides 7 steps per frame, wrapped into a byte by the mask: pixel
  // (3,1) of frame 2 is 3+1+14 = 18.
  for (int y = 0; y < f->height; ++y)
    for (int x = 0; x < f->width; ++x)
      f->data[0][y * f->linesize[0] + x] = static_cast<uint8_t>((x + y + index * 7) & 0xFF);
  // The chroma planes are half width and half height, as YUV 4:2:0 lays them out, and they also
  // move with the index so consecutive frames differ.
  for (int y = 0; y < f->height / 2; ++y)
    for (int x = 0; x < f->width / 2; ++x) {
      f->data[1][y * f->linesize[1] + x] = static_cast<uint8_t>(128 + ((x + index) & 0x3F));
      f->data[2][y * f->linesize[2] + x] = static_cast<uint8_t>(64 + ((y + index * 3) & 0x7F));
    }
}

bool encodeVideo(const MediaOptions& o, int width, int height, std::vector<VideoFrame>* out,
                 std::string* error) {
  // Only codec 3 takes the libx265 path; any other value, which make limits to 2, encodes H.264.
  const bool hevc = o.codec == 3;
  const AVCodec* codec = avcodec_find_encoder_by_name(hevc ? "libx265" : "libx264");
  if (!codec) {
    *error = hevc ? "no libx265 encoder" : "no libx264 encoder";
    return false;
  }
  CodecContextPtr ctx(avcodec_alloc_context3(codec));
  FramePtr frame(av_frame_alloc());
  PacketPtr packet(av_packet_alloc());
  if (!ctx || !frame || !packet) {
    *error = "out of memory";
    return false;
  }
  ctx->width = width;
  ctx->height = height;
  ctx->pix_fmt = AV_PIX_FMT_YUV420P;
  ctx->time_base = AVRational{1, o.fps};
  ctx->framerate = AVRational{o.fps, 1};
  ctx->gop_size = o.gop;
  // With no B-frames and zerolatency tuning, packets come out in picture order.
  ctx->max_b_frames = 0;
  ctx->thread_count = 1;
  av_opt_set(ctx->priv_data, "preset", "ultrafast", 0);
  av_opt_set(ctx->priv_data, "tune", "zerolatency", 0);
  // keyint and min-keyint both equal gop (and x264 has scene cuts off), so key frames fall on a
  // fixed rhythm: frames 0 and 5 of 10 when gop is 5.
  const std::string gop = std::to_string(o.gop);
  if (hevc) {
    // In-band parameter sets before every key frame, as a camera sends them.
    const std::string params =
        "log-level=error:repeat-headers=1:bframes=0:keyint=" + gop + ":min-keyint=" + gop;
    av_opt_set(ctx->priv_data, "x265-params", params.c_str(), 0);
  } else {
    av_opt_set(ctx->priv_data, "x264-params",
               ("log=-1:keyint=" + gop + ":min-keyint=" + gop + ":scenecut=0").c_str(), 0);
  }
  if (avcodec_open2(ctx.get(), codec, nullptr) < 0) {
    *error = "the video encoder did not open";
    return false;
  }
  frame->format = AV_PIX_FMT_YUV420P;
  frame->width = width;
  frame->height = height;
  if (av_frame_get_buffer(frame.get(), 0) < 0) {
    *error = "out of memory";
    return false;
  }
  // Pulls every packet the encoder has ready, copying its bytes before av_packet_unref releases
  // them, until the encoder wants more input or is drained.
  auto drain = [&]() {
    while (avcodec_receive_packet(ctx.get(), packet.get()) == 0) {
      out->push_back({std::vector<uint8_t>(packet->data, packet->data + packet->size),
                      (packet->flags & AV_PKT_FLAG_KEY) != 0});
      av_packet_unref(packet.get());
    }
  };
  for (int i = 0; i < o.frames; ++i) {
    // The encoder may still hold a reference to the previous picture's buffer; this gives the
    // frame a private one before it is drawn over.
    if (av_frame_make_writable(frame.get()) < 0) return false;
    drawPicture(frame.get(), i);
    frame->pts = i;
    if (avcodec_send_frame(ctx.get(), frame.get()) < 0) {
      *error = "the video encoder refused a picture";
      return false;
    }
    drain();
  }
  // A null frame puts the encoder into draining mode, so packets it still holds are flushed into
  // out.
  avcodec_send_frame(ctx.get(), nullptr);
  drain();
  // A receiver starting the loop needs the first packet decodable on its own, and every key frame
  // must carry its parameter sets in band.
  if (out->empty() || !out->front().key) {
    *error = "the video stream does not open with a key frame";
    return false;
  }
  for (const auto& f : *out)
    if (f.key && !startsWithParameterSets(f.bytes, hevc)) {
      *error = "a key frame without parameter sets";
      return false;
    }
  return true;
}

bool encodeAudio(const MediaOptions& o, std::vector<std::vector<uint8_t>>* out, std::string* error) {
  media::AacEncoder encoder;
  if (!encoder.ok()) {
    *error = "the AAC encoder did not open";
    return false;
  }
  constexpr uint32_t kBlockSamples = media::AacEncoder::kFrameSamples;
  std::vector<int16_t> pcm(kBlockSamples);
  std::vector<uint8_t> frame(media::AacEncoder::kMaxOutput);
  int64_t n = 0;
  // The encoder lags by a few blocks; feed until enough frames came out.
  for (int block = 0; static_cast<int>(out->size()) < o.audioFrames && block < o.audioFrames + 16; ++block) {
    for (auto& s : pcm) {
      // n keeps counting across blocks, so the sine runs on without a jump at block edges;
      // amplitude 8000 keeps peaks well inside int16.
      s = static_cast<int16_t>(8000 * std::sin(2 * std::numbers::pi * CameraMedia::kToneHz *
                                               static_cast<double>(n) / CameraMedia::kAudioSampleRate));
      ++n;
    }
    uint32_t length = static_cast<uint32_t>(frame.size());
    // The input length is in bytes, two per 16-bit sample.
    if (encoder.encode(reinterpret_cast<const uint8_t*>(pcm.data()), kBlockSamples * 2, frame.data(),
                       &length) < 0) {
      *error = "the AAC encoder failed";
      return false;
    }
    // A zero length is the encoder's lag, not an error; the block still counts toward the bound.
    if (length == 0) continue;
    // A camera sends raw AAC frames; the receiver puts the ADTS head in front.
    const auto head = media::parse_adts_head({frame.data(), length});
    // A head that covers all the bytes would leave an empty payload, so that frame is refused too.
    if (!head || head->head_length >= static_cast<int>(length)) {
      *error = "the AAC encoder gave a frame without its head";
      return false;
    }
    out->emplace_back(frame.begin() + head->head_length, frame.begin() + length);
  }
  if (static_cast<int>(out->size()) < o.audioFrames) {
    *error = "too few AAC frames";
    return false;
  }
  return true;
}

}  // namespace

std::shared_ptr<const CameraMedia> CameraMedia::make(const MediaOptions& options, std::string* error) {
  std::string ignored;
  // Callers may pass a null error; reasons then go to a local string.
  if (!error) error = &ignored;
  if ((options.codec != 2 && options.codec != 3) || options.fps <= 0 || options.frames <= 0 ||
      options.gop <= 0 || options.sizes.empty()) {
    *error = "bad media options";
    return nullptr;
  }
  auto media = std::make_shared<CameraMedia>();
  media->options_ = options;
  // Streams are built in the order of sizes, so quality code q finds its stream at video(q); the
  // first size that fails abandons the whole media.
  for (const auto& [w, h] : options.sizes) {
    media->video_.emplace_back();
    if (!encodeVideo(options, w, h, &media->video_.back(), error)) return nullptr;
  }
  if (!encodeAudio(options, &media->audio_, error)) return nullptr;
  return media;
}

bool startsWithParameterSets(const std::vector<uint8_t>& accessUnit, bool hevc) {
  // The first NAL unit that is not a delimiter or SEI decides, checked through its header byte at
  // the unit's payload offset; an empty access unit, or one with nothing else, gives false.
  for (const auto& u : media::split_annexb(accessUnit)) {
    const uint8_t h = accessUnit[u.payload];
    if (hevc) {
      const int type = media::h265_nal_type(h);
      if (type == 35 || type == 39) continue;  // delimiter, SEI
      return type == 32;
    }
    const int type = media::h264_nal_type(h);
    // Access unit delimiter (9) and SEI (6) may precede the SPS (7).
    if (type == 9 || type == 6) continue;
    return type == 7;
  }
  return false;
}

}  // namespace norvale::simcamera

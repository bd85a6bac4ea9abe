#include "core/audio/ChunkedEncoding.h"

#include "core/ComponentError.h"
#include "core/audio/BackgroundJob.h"
#include "core/audio/ChunkSeam.h"
#include "core/audio/InfoFrame.h"
#include "core/audio/LameInstance.h"
#include "core/audio/WavInput.h"

#include <QFileDevice>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {
constexpr auto ReportInterval = std::chrono::milliseconds(20);

// The job's output, shared by both threads: bytes go to their offsets in the
// file, and the CRC of every contiguous span written is kept for the
// information frame.
class StreamWriter {
  public:
    // Offsets count from where the output stands now: after an ID3v2 tag.
    explicit StreamWriter(JobRun& run) : run_(run), start_(run.output().pos()) {}

    void write(qint64 offset, std::span<const uint8_t> bytes) {
        const std::scoped_lock lock(mutex_);
        put(offset, bytes);
        const auto size = static_cast<qint64>(bytes.size());
        const auto joined = std::ranges::find_if(
            spans_, [offset](const Span& span) { return span.offset + span.length == offset; });
        if (joined == spans_.end()) {
            spans_.push_back({offset, size, infoCrc16(bytes)});
            return;
        }
        joined->crc = infoCrc16(bytes, joined->crc);
        joined->length += size;
    }

    // The information frame, not part of the music spans.
    void writeInfoFrame(std::span<const uint8_t> frame) {
        const std::scoped_lock lock(mutex_);
        put(0, frame);
    }

    void report(qint64 position) {
        const std::scoped_lock lock(mutex_);
        run_.report(position);
    }

    // The end of the music written from `from` on and its CRC; the spans must
    // leave no gap.
    std::pair<qint64, quint16> music(qint64 from) {
        const std::scoped_lock lock(mutex_);
        std::ranges::sort(spans_, {}, &Span::offset);
        qint64 end = from;
        quint16 crc = 0;
        for (const Span& span : spans_) {
            if (span.offset != end)
                throw spliceFailure(
                    QStringLiteral("bytes %1 to %2 are missing").arg(end).arg(span.offset));
            crc = combineInfoCrc16(crc, span.crc, span.length);
            end += span.length;
        }
        return {end, crc};
    }

  private:
    struct Span {
        qint64 offset;
        qint64 length;
        quint16 crc;
    };

    // Written through at once, so that a failure shows in the thread that wrote.
    void put(qint64 offset, std::span<const uint8_t> bytes) {
        auto& output = static_cast<QFileDevice&>(run_.output());
        const auto size = static_cast<qint64>(bytes.size());
        if (!output.seek(start_ + offset) ||
            output.write(reinterpret_cast<const char*>(bytes.data()), size) != size ||
            !output.flush())
            throw ComponentError(QStringLiteral("Cannot write \"%1\": %2")
                                     .arg(output.fileName(), output.errorString()));
    }

    JobRun& run_;
    qint64 start_;
    std::mutex mutex_;
    std::vector<Span> spans_;
};

// Two neighbouring chunks whose encoders did not come to the same state
// within their overlap.
struct NoSeam {};

// The seam between two neighbouring chunks: the earlier one's last frames
// (its tail) and the later one's first (its head) meet here; whichever
// thread brings the second of them joins them and writes both.
class SeamJoin {
  public:
    SeamJoin(StreamWriter& writer, int overlap) : writer_(writer), overlap_(overlap) {}

    void giveTail(FrameRun tail) { give(tail_, std::move(tail)); }
    void giveHead(FrameRun head) { give(head_, std::move(head)); }

  private:
    void give(std::optional<FrameRun>& slot, FrameRun frames) {
        const std::scoped_lock lock(mutex_);
        slot = std::move(frames);
        if (tail_ && head_)
            join(*tail_, *head_);
    }

    void join(FrameRun& tail, const FrameRun& head) {
        const auto seam = findSeam(tail, head, overlap_);
        if (!seam)
            throw NoSeam();
        if (tail.offsetOf(*seam) != head.offsetOf(*seam))
            throw spliceFailure(QStringLiteral("frame %1 lies at two offsets").arg(*seam));
        writer_.write(tail.offsetOf(tail.first()), tail.bytes(tail.first(), *seam));
        writer_.write(head.offsetOf(*seam), head.bytes(*seam, head.end()));
    }

    StreamWriter& writer_;
    int overlap_;
    std::mutex mutex_;
    std::optional<FrameRun> tail_;
    std::optional<FrameRun> head_;
};

// The frames of one chunk's encoder, taken apart as they come and sent on:
// its own information frame dropped, the head held for the seam before it,
// the tail for the seam after it, everything between written at once.
class ChunkFrames {
  public:
    ChunkFrames(const ChunkPlan& plan, std::size_t chunk, StreamWriter& writer, SeamJoin* before,
                SeamJoin* after)
        : chunk_(plan.chunks[chunk]), writer_(writer), before_(before), after_(after),
          headEnd_(chunk_.start + plan.overlap),
          tailStart_(after ? plan.chunks[chunk + 1].start : chunk_.end),
          audioOffset_(plan.audioBytesBefore(chunk_.start)), next_(chunk_.start) {}

    void take(std::span<const uint8_t> bytes) {
        pending_.insert(pending_.end(), bytes.begin(), bytes.end());
        std::size_t used = 0;
        while (true) {
            const auto rest = std::span(pending_).subspan(used);
            const int size = mp3FrameSize(rest);
            if (rest.size() < 4 || (size > 0 && rest.size() < static_cast<std::size_t>(size)))
                break;
            const auto layout = parseMp3Frame(rest);
            if (!layout)
                throw spliceFailure(
                    QStringLiteral("the encoder wrote no frame after frame %1").arg(next_));
            route(rest.first(static_cast<std::size_t>(size)), *layout);
            used += static_cast<std::size_t>(size);
        }
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<qint64>(used));
        writeBody();
    }

    // After the encoder's flush: the frames it delivered.
    qint64 finish() {
        writeBody();
        if (!pending_.empty() || before_ || (after_ && (!tail_ || tail_->end() != chunk_.end)))
            throw spliceFailure(QStringLiteral("a part ended before frame %1").arg(chunk_.end));
        if (after_)
            after_->giveTail(std::move(*tail_));
        return next_;
    }

    qint64 infoFrameBytes() const { return infoFrameBytes_; }

  private:
    void route(std::span<const uint8_t> frame, const Mp3Frame& layout) {
        if (infoFrameBytes_ == 0) { // the encoder's own, empty information frame
            infoFrameBytes_ = layout.size;
            offset_ = infoFrameBytes_ + audioOffset_;
            return;
        }
        const qint64 number = next_++;
        const qint64 offset = std::exchange(offset_, offset_ + layout.size);
        if (number >= chunk_.end)
            return; // beyond what this chunk delivers
        if (before_ && number < headEnd_)
            holdHead(frame, layout, number, offset);
        else if (after_ && number >= tailStart_)
            hold(tail_, frame, layout, number, offset);
        else {
            if (body_.empty())
                bodyOffset_ = offset;
            body_.insert(body_.end(), frame.begin(), frame.end());
        }
    }

    void holdHead(std::span<const uint8_t> frame, const Mp3Frame& layout, qint64 number,
                  qint64 offset) {
        hold(head_, frame, layout, number, offset);
        if (head_->end() == headEnd_) {
            before_->giveHead(std::move(*head_));
            head_.reset();
            before_ = nullptr;
        }
    }

    static void hold(std::optional<FrameRun>& run, std::span<const uint8_t> frame,
                     const Mp3Frame& layout, qint64 number, qint64 offset) {
        if (!run)
            run.emplace(number, offset);
        run->append(frame, layout);
    }

    void writeBody() {
        if (body_.empty())
            return;
        writer_.write(bodyOffset_, body_);
        body_.clear();
    }

    const Chunk& chunk_;
    StreamWriter& writer_;
    SeamJoin* before_;
    SeamJoin* after_;
    qint64 headEnd_;
    qint64 tailStart_;
    qint64 audioOffset_;
    qint64 next_;
    qint64 offset_ = 0;
    qint64 infoFrameBytes_ = 0;
    std::vector<uint8_t> pending_;
    std::vector<uint8_t> body_;
    qint64 bodyOffset_ = 0;
    std::optional<FrameRun> head_;
    std::optional<FrameRun> tail_;
};

// The second thread of an encode. It stops within one block once the encode
// is abandoned, and its failure is the encode's.
class HelperThread {
  public:
    HelperThread(std::function<void()> work, std::atomic<bool>& abandoned)
        : abandoned_(abandoned), done_(finished_.get_future()),
          thread_([this, work = std::move(work)] {
              try {
                  work();
                  finished_.set_value();
              } catch (...) {
                  abandoned_ = true;
                  finished_.set_exception(std::current_exception());
              }
          }) {}

    ~HelperThread() {
        if (thread_.joinable()) { // leaving early: the helper stops too
            abandoned_ = true;
            thread_.join();
        }
    }

    bool finishedWithin(std::chrono::milliseconds wait) const {
        return done_.wait_for(wait) == std::future_status::ready;
    }
    // Waits for the helper's end; throws what made it fail.
    void join() {
        thread_.join();
        done_.get();
    }

  private:
    std::atomic<bool>& abandoned_;
    std::promise<void> finished_;
    std::future<void> done_;
    std::thread thread_;
};

// Everything one chunked encode shares between its two threads.
class ChunkedEncode {
  public:
    ChunkedEncode(JobRun& run, const WavInput& wav, LameInstance first, const ChunkPlan& plan)
        : run_(run), plan_(plan), writer_(run) {
        instances_.reserve(plan.chunks.size());
        readers_.reserve(plan.chunks.size());
        instances_.push_back(std::move(first));
        for (std::size_t k = 0; k < plan.chunks.size(); ++k) {
            readers_.push_back(wav.another());
            if (k > 0)
                instances_.emplace_back(wav, instances_.front().kbps());
        }
        for (std::size_t k = 1; k < plan.chunks.size(); ++k)
            seams_.push_back(std::make_unique<SeamJoin>(writer_, plan.overlap));
        qint64 samples = 0;
        for (const Chunk& chunk : plan.chunks)
            samples += chunk.lastSample - chunk.firstSample;
        run.setTotal(samples / plan.frameSamples);
    }

    void run() {
        {
            const std::size_t first = next_++; // this thread's first chunk is the first one
            HelperThread helper([this] { encodeChunks(false); }, abandoned_);
            encodeChunks(true, first);
            while (!helper.finishedWithin(ReportInterval))
                reportProgress();
            helper.join();
        }
        if (!stopped())
            writeInfoFrame();
    }

  private:
    bool stopped() const { return abandoned_ || run_.stopRequested(); }
    void reportProgress() { writer_.report(encodedSamples_ / plan_.frameSamples); }

    void encodeChunks(bool reporting, std::optional<std::size_t> first = std::nullopt) {
        try {
            if (first)
                encodeChunk(*first, reporting);
            for (std::size_t k; !stopped() && (k = next_++) < plan_.chunks.size();)
                encodeChunk(k, reporting);
        } catch (...) {
            abandoned_ = true;
            throw;
        }
    }

    void encodeChunk(std::size_t k, bool reporting) {
        SeamJoin* before = k > 0 ? seams_[k - 1].get() : nullptr;
        SeamJoin* after = plan_.last(k) ? nullptr : seams_[k].get();
        ChunkFrames frames(plan_, k, writer_, before, after);
        const Chunk& chunk = plan_.chunks[k];
        const bool done =
            instances_[k].encode(readers_[k], chunk.firstSample, chunk.lastSample,
                                 {[&](std::span<const uint8_t> bytes) { frames.take(bytes); },
                                  [&](int samples) {
                                      encodedSamples_ += samples;
                                      if (reporting)
                                          reportProgress();
                                  },
                                  [this] { return stopped(); }});
        if (!done)
            return;
        const qint64 end = frames.finish();
        if (plan_.last(k)) {
            totalFrames_ = end;
            infoFrame_ = instances_[k].infoFrame();
            infoFrameBytes_ = frames.infoFrameBytes();
        }
    }

    // LAME's information frame from the last chunk, which was told the whole
    // file's length, completed with the totals of the whole stream.
    void writeInfoFrame() {
        const auto [end, crc] = writer_.music(infoFrameBytes_);
        auto* frame = reinterpret_cast<uint8_t*>(infoFrame_.data());
        const std::span bytes(frame, static_cast<std::size_t>(infoFrame_.size()));
        if (infoFrame_.size() != infoFrameBytes_ ||
            !completeInfoFrame(bytes, {totalFrames_, end, crc, instances_.back().kbps()}))
            throw spliceFailure(QStringLiteral("the encoder gave no information frame"));
        writer_.writeInfoFrame(bytes);
    }

    JobRun& run_;
    const ChunkPlan& plan_;
    StreamWriter writer_;
    std::vector<LameInstance> instances_;
    std::vector<WavInput> readers_;
    std::vector<std::unique_ptr<SeamJoin>> seams_;
    std::atomic<std::size_t> next_ = 0;
    std::atomic<qint64> encodedSamples_ = 0;
    std::atomic<bool> abandoned_ = false;
    qint64 totalFrames_ = 0;
    qint64 infoFrameBytes_ = 0;
    QByteArray infoFrame_;
};
} // namespace

bool encodeInChunks(JobRun& run, const WavInput& wav, LameInstance first, const ChunkPlan& plan) {
    try {
        ChunkedEncode(run, wav, std::move(first), plan).run();
        return true;
    } catch (const NoSeam&) {
        return false;
    }
}

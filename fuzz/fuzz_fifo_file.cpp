// The FIFO file readers on the input written to a file. Properties: no
// crash; the file is always readable; every header is scanned and ends as
// exactly one valid or bad frame; valid frames hold as many words as their
// size; the frames and the bad numbers are the plain model's; read_FIFO_data
// gives the same frames, or nothing when there are none; and the live
// assembler fed the same lines completes the same frames.
#include "fuzz/fifo_model.h"
#include "fuzz/fuzz_check.h"

#include <algorithm>

using namespace zazarude;

namespace {

// Longer lines are skipped by the readers; no FIFO line needs one.
constexpr std::size_t kMaxLineBytes = 64 * 1024;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = fuzzsupport::write_scratch("capture.fifo", data, size);
    const auto v = radarIO::read_and_validate_FIFO(path);
    FUZZ_CHECK(v);
    const radarIO::FifoDict& d = v->valid_data;
    FUZZ_CHECK(d.number.size() == d.ReadDataSize.size() && d.number.size() == d.frameData.size());
    for (std::size_t i = 0; i < d.frame_count(); ++i)
        FUZZ_CHECK(d.frameData[i].size() == d.ReadDataSize[i] && d.ReadDataSize[i] >= 1);
    FUZZ_CHECK(v->bad_frames_count == std::int64_t(v->bad_frame_numbers.size()));
    FUZZ_CHECK(v->total_frames_scanned == std::int64_t(d.frame_count()) + v->bad_frames_count);

    fuzzsupport::FifoModel model;
    radarIO::FifoStreamParser live;
    const char* p = reinterpret_cast<const char*>(data);
    const char* end = p + size;
    while (p < end) {
        const char* nl = std::find(p, end, '\n');
        if (std::size_t(nl - p) <= kMaxLineBytes)
            if (const auto line = parseTools::parseLine_fifoData(QByteArrayView(p, nl - p))) {
                model.line(*line);
                live.process_fifo_line(*line);
            }
        p = nl + 1;
    }
    const std::int64_t live_bad = live.bad_frames();
    model.end_of_file();
    FUZZ_CHECK(v->total_frames_scanned == model.headers);
    FUZZ_CHECK(d.number == model.numbers && d.ReadDataSize == model.sizes && d.frameData == model.data);
    FUZZ_CHECK(v->bad_frame_numbers == model.bad_numbers);

    const auto& ld = live.get_dict();
    FUZZ_CHECK(ld.number == d.number && ld.ReadDataSize == d.ReadDataSize);
    FUZZ_CHECK(live_bad == v->bad_frames_count || live_bad + 1 == v->bad_frames_count);

    const auto all = radarIO::read_FIFO_data(path);
    FUZZ_CHECK(bool(all) == (d.frame_count() > 0));
    if (all)
        FUZZ_CHECK(all->number == d.number && all->ReadDataSize == d.ReadDataSize && all->frameData == d.frameData);
    return 0;
}

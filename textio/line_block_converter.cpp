#include "textio/line_block_converter.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "textio/byte_block.h"
#include "textio/line_split.h"
#include "textio/text_reader.h"
#include "textio/text_writer.h"

namespace refkanji {

namespace {

constexpr unsigned kMostWorkers = 8;

// One block on its way: read, converted, written.
struct Job {
  ByteBlock in;
  ByteBlock out;
  bool endsInLine = false;  // the last line goes on in the next block
  std::size_t lines = 0;    // lines converted and ended
  bool refused = false;     // the line after those was refused
  std::exception_ptr error;  // the conversion could not be done
  bool done = false;
};

// What every block of a run goes through: the conversion, the capacity
// it needs, and the finder that splits the block into lines.
struct BlockWork {
  LineConversion conversion;
  std::size_t capacityPerByte;
  LineBreakFinder findLineBreak;
};

void ConvertBlock(const BlockWork& work, Job& job) {
  job.out.Clear();
  // Capacity for the usual growth at once, rather than step by step.
  job.out.MakeRoom(job.in.size() + job.in.size() / 4 + 4096);
  job.lines = 0;
  job.refused = false;
  try {
    const LineConversion& conversion = work.conversion;
    // The function is taken once for the block.
    const LineFunction convert =
        conversion.blockPasses && conversion.blockPasses(job.in.view()) ? conversion.passedLine
                                                                       : conversion.line;
    const SafeChars& safeChars = *conversion.safeChars;
    const std::size_t perByte = work.capacityPerByte;
    const char* const blockEnd = job.in.data() + job.in.size();
    ForEachLine(job.in.view(), work.findLineBreak, [&](std::string_view line) {
      if (line.size() > (SIZE_MAX - 2) / perByte) throw std::bad_alloc();
      char* const at = job.out.MakeRoom(perByte * line.size() + 2);
      char* const end = convert(line, at, safeChars);
      if (!end) {
        job.refused = true;
        return false;
      }
      // A part of a line that the next block goes on with has no break.
      if (job.endsInLine && line.data() + line.size() == blockEnd) {
        job.out.SetEnd(end);
        return true;
      }
      end[0] = '\r';
      end[1] = '\n';
      job.out.SetEnd(end + 2);
      ++job.lines;
      return true;
    });
  } catch (...) {
    job.error = std::current_exception();
  }
}

// Threads that take jobs in the order given. They are made here, by the
// thread that runs the cycle, so they share its signal mask (signals
// held during the write-back stay held for them too).
class Workers {
 public:
  Workers(unsigned count, const BlockWork& work) : work_(work) {
    try {
      for (unsigned i = 0; i < count; ++i) threads_.emplace_back([this] { Work(); });
    } catch (...) {
      Stop();
      throw;
    }
  }
  ~Workers() { Stop(); }
  // Null where no thread can be made (a limit on processes, say): the
  // caller then converts on its own thread.
  static std::unique_ptr<Workers> Start(unsigned count, const BlockWork& work) {
    try {
      return std::make_unique<Workers>(count, work);
    } catch (const std::system_error&) {
      return nullptr;
    }
  }
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  void Give(Job& job) {
    job.done = false;
    job.error = nullptr;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.push_back(&job);
    }
    wake_.notify_one();
  }
  void AwaitDone(Job& job) {
    std::unique_lock<std::mutex> lock(mutex_);
    finished_.wait(lock, [&] { return job.done; });
  }
  // While `awaited` is not done, the oldest job no worker has taken yet,
  // now the caller's to convert; null when there is none.
  Job* TakeWaitingBefore(const Job& awaited) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (awaited.done || queue_.empty()) return nullptr;
    Job* job = queue_.front();
    queue_.pop_front();
    return job;
  }

 private:
  void Work() {
    for (;;) {
      Job* job;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        job = queue_.front();
        queue_.pop_front();
      }
      ConvertBlock(work_, *job);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        job->done = true;
      }
      finished_.notify_all();
    }
  }
  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

  BlockWork work_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable finished_;
  std::deque<Job*> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

unsigned WorkerCount(unsigned asked) {
  if (asked != 0) return std::min(asked, kMostWorkers);
  return std::clamp(std::thread::hardware_concurrency(), 1u, kMostWorkers);
}

}  // namespace

struct LineBlockConverter::Jobs {
  std::vector<Job> all;
};

LineBlockConverter::LineBlockConverter(LineBlockOptions options)
    : options_(options), jobs_(std::make_unique<Jobs>()) {}

LineBlockConverter::~LineBlockConverter() = default;

std::size_t LineBlockConverter::Run(TextReader& in, TextWriter& out, const LineConversion& convert,
                                    std::size_t capacityPerByte,
                                    const std::function<void(std::string_view block)>& readBlock) {
  const BlockWork work{convert, std::max<std::size_t>(capacityPerByte, 1), in.FindsLineBreaksWith()};
  const unsigned workerCount = WorkerCount(options_.workers);
  const std::size_t blockBytes = std::max<std::size_t>(options_.blockBytes, 1);
  std::size_t linesBefore = 0;  // lines of the blocks written so far
  // Writes a converted block; the number of a refused line, or 0.
  auto finish = [&](Job& job) -> std::size_t {
    if (job.error) std::rethrow_exception(job.error);
    out.WriteThrough(job.out.view());
    linesBefore += job.lines;
    return job.refused ? linesBefore + 1 : 0;
  };

  // Enough jobs that the workers never wait for the reader, nor the
  // reader for a free job while the oldest is still being written.
  std::vector<Job>& jobs = jobs_->all;
  const std::size_t jobCount = workerCount <= 1 ? 1 : workerCount + 2;
  if (jobs.size() < jobCount) jobs.resize(jobCount);
  // As much as a block and its converted lines take as a rule.
  const std::size_t prefaultMost = 2 * blockBytes + 64 * 1024;
  for (Job& job : jobs) {
    job.in.SetPrefault(options_.prefault, prefaultMost);
    job.out.SetPrefault(options_.prefault, prefaultMost);
  }

  // The workers start with the second block: a file of one block is
  // converted sooner than threads are made. The calling thread is one of
  // the `workerCount`. Without the others (one core, or no thread could
  // be made) each block is converted as it is given.
  std::unique_ptr<Workers> workers;
  std::size_t given = 0;  // blocks given so far
  auto give = [&](Job& job) {
    if (given++ == 1 && workerCount > 1)
      workers = Workers::Start(workerCount - 1, work);
    if (workers)
      workers->Give(job);
    else
      ConvertBlock(work, job);
  };

  std::deque<Job*> idle, busy;
  for (Job& job : jobs) idle.push_back(&job);
  std::exception_ptr readError;
  bool reading = true;
  for (;;) {
    while (reading && !idle.empty()) {
      Job& job = *idle.front();
      try {
        reading = in.ReadLines(job.in, blockBytes);
        job.endsInLine = in.BlockEndsInLine();
        if (reading && readBlock) readBlock(job.in.view());
      } catch (...) {
        // The blocks before it come first, as when lines go one by one.
        readError = std::current_exception();
        reading = false;
      }
      if (!reading) break;
      idle.pop_front();
      give(job);
      busy.push_back(&job);
      if (!workers) break;  // written before the next is read
    }
    if (busy.empty()) break;
    Job& oldest = *busy.front();
    busy.pop_front();
    if (workers) {
      // The calling thread converts too rather than wait: one thread per
      // core, and no sleep and wake for a block it can do itself.
      while (Job* waiting = workers->TakeWaitingBefore(oldest)) {
        ConvertBlock(work, *waiting);
        waiting->done = true;  // only this thread reads it now
      }
      workers->AwaitDone(oldest);
    }
    if (const std::size_t refused = finish(oldest)) return refused;
    idle.push_back(&oldest);
  }
  if (readError) std::rethrow_exception(readError);
  return 0;
}

}  // namespace refkanji

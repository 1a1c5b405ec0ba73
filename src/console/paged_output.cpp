#include "console/paged_output.h"

#include <utility>

namespace tarvila {

namespace {

constexpr char kLineFeed = '\n';
constexpr char kCarriageReturn = '\r';
// The pager is handed the listing in blocks of this size rather than line by
// line: a listing that the user pages through to its end costs a sixtieth
// of the writes, and a block is still built in no time.
constexpr std::size_t kPagerBlock = 16 * 1024;

}  // namespace

PagedOutput::PagedOutput(platform::ByteSink& terminal, terminal::PagingTerminal& paging,
                         std::string_view encoding)
    : terminal_(terminal), paging_(paging), codec_(encoding) {}

void PagedOutput::BeginListing() {
  if (state_ != State::kWriting) return;
  const std::optional<terminal::WindowSize> window = paging_.Window();
  // A window the system cannot measure is not paged: nothing says the
  // listing is too long for it.
  if (!window || window->rows < 2) return;
  // The prompt after the listing takes the last row.
  row_limit_ = window->rows - 1;
  width_ = window->columns;
  rows_ = 0;
  counted_ = 0;
  held_.clear();
  state_ = State::kHolding;
}

int PagedOutput::Write(const char* bytes, std::size_t size) {
  switch (state_) {
    case State::kWriting:
      return terminal_.Write(bytes, size);
    case State::kHolding:
      held_.append(bytes, size);
      CountRows();
      return rows_ > row_limit_ ? StartPaging() : 0;
    case State::kPaging:
      collected_.append(bytes, size);
      return collected_.size() >= kPagerBlock ? GiveToPager() : 0;
    case State::kQuit:
      return 0;
  }
  return 0;
}

int PagedOutput::EndListing() {
  int error = 0;
  switch (state_) {
    case State::kWriting:
    case State::kQuit:
      break;
    case State::kHolding:
      error = WriteToTerminal(held_);
      break;
    case State::kPaging:
      error = GiveToPager();
      if (state_ == State::kPaging) error = PagerEnded();
      break;
  }
  state_ = State::kWriting;
  return error;
}

// Rows as the terminal shows the lines: a line wider than the window wraps
// onto as many rows as it needs. Only whole lines are counted.
void PagedOutput::CountRows() {
  for (;;) {
    const std::size_t end = held_.find(kLineFeed, counted_);
    if (end == std::string::npos) return;
    std::string_view line(held_.data() + counted_, end - counted_);
    if (line.ends_with(kCarriageReturn)) line.remove_suffix(1);
    const std::size_t columns = terminal::ColumnsOnScreen(codec_.Decode(line));
    rows_ += columns == 0 ? 1 : (columns + width_ - 1) / width_;
    counted_ = end + 1;
  }
}

int PagedOutput::StartPaging() {
  pager_ = paging_.StartPager();
  if (!pager_) {
    state_ = State::kWriting;
    return WriteToTerminal(held_);
  }
  state_ = State::kPaging;
  collected_ = std::exchange(held_, {});
  unproven_.clear();
  given_ = 0;
  proven_ = false;
  return GiveToPager();
}

int PagedOutput::GiveToPager() {
  if (collected_.empty()) return 0;
  const int error = pager_->Write(collected_.data(), collected_.size());
  if (!proven_) {
    unproven_ += collected_;
    given_ += collected_.size();
  }
  collected_.clear();
  if (error != 0) return PagerEnded();
  if (!proven_ && given_ > pager_->PipeCapacity()) {
    proven_ = true;
    unproven_ = std::string();
  }
  return 0;
}

// The pager has closed its pipe or the listing is over: it is waited for.
// One that never ran leaves what it was given to the terminal, and the rest
// of the listing follows there; any other has shown what the user wanted.
int PagedOutput::PagerEnded() {
  const bool ran = pager_->Finish();
  pager_.reset();
  if (!ran && !proven_) {
    state_ = State::kWriting;
    return WriteToTerminal(unproven_);
  }
  unproven_ = std::string();
  state_ = State::kQuit;
  return 0;
}

int PagedOutput::WriteToTerminal(std::string& bytes) {
  const std::string written = std::exchange(bytes, {});
  return written.empty() ? 0 : terminal_.Write(written.data(), written.size());
}

}  // namespace tarvila

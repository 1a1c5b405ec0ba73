// Standard output on a terminal, where a listing longer than the window goes
// through the user's pager instead of scrolling past: the listing is held
// back until it is known not to fit, then handed to the pager; one that
// fits, or that no pager takes, is written as it always was. Everything
// else (questions, messages) passes straight through.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/encoding.h"
#include "platform/streams.h"
#include "terminal/pager.h"

namespace tarvila {

class PagedOutput final : public platform::ByteSink {
 public:
  // `terminal` is standard output, a terminal whose text is in `encoding`;
  // `paging` its window and pager. Both must outlive this.
  PagedOutput(platform::ByteSink& terminal, terminal::PagingTerminal& paging,
              std::string_view encoding);

  int Write(const char* bytes, std::size_t size) override;
  bool IsTerminal() const override { return terminal_.IsTerminal(); }

  // What is written from now until EndListing is one listing.
  void BeginListing();
  // The listing is over: one that fit the window is written out, and a
  // pager learns the end of the listing and is waited for until the user
  // quits it. Returns 0, or the native code of a failed write.
  int EndListing();
  // Whether the user quit the pager before the listing was over: the rest of
  // it is dropped, and the listing may as well stop.
  bool PagerQuit() const { return state_ == State::kQuit; }

 private:
  enum class State {
    kWriting,  // no listing, or one written as it comes
    kHolding,  // a listing that may still fit the window
    kPaging,   // a listing on its way to the pager
    kQuit,     // a listing whose pager the user has quit
  };

  void CountRows();
  int StartPaging();
  int GiveToPager();
  int PagerEnded();
  int WriteToTerminal(std::string& bytes);

  platform::ByteSink& terminal_;
  terminal::PagingTerminal& paging_;
  platform::TextCodec codec_;
  State state_ = State::kWriting;
  // While holding: the listing so far, how much of it is counted, the rows
  // the counted lines fill, and the most that fit above the next prompt.
  std::string held_;
  std::size_t counted_ = 0;
  std::size_t rows_ = 0;
  std::size_t row_limit_ = 0;
  std::size_t width_ = 0;
  // While paging: what is collected for the next write to the pager, and
  // everything given to it as long as nothing proves that it runs. A pager
  // that the system could not start shows nothing, and that is written out
  // instead; once more has gone into its pipe than the pipe holds, the
  // pager has read from it.
  std::unique_ptr<terminal::PagerProcess> pager_;
  std::string collected_;
  std::string unproven_;
  std::size_t given_ = 0;
  bool proven_ = false;
};

}  // namespace tarvila

/*
 * Picks the pager from two optional settings, the first outranking the second: an empty first one
 * turns paging off, while an empty second one counts as unset.
 */
#include "platform/pager.h"

namespace tarvila::platform {

PagerChoice ChoosePager(const std::optional<std::string>& tarvila_pager,
                        const std::optional<std::string>& pager) {
  if (tarvila_pager) {
    if (tarvila_pager->empty()) return {.kind = PagerChoice::Kind::kOff};
    return {.kind = PagerChoice::Kind::kCommand, .command = *tarvila_pager};
  }
  if (pager && !pager->empty()) return {.kind = PagerChoice::Kind::kCommand, .command = *pager};
  return {.kind = PagerChoice::Kind::kDefault};
}

}  // namespace tarvila::platform

// Lookups and suggestions over the generated tables.
#include "tag_catalog.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <unordered_map>

#include "catalog_data.h"

namespace ssp::catalog {
namespace {

// The edit distance of a and b, or limit + 1 once it is certainly above limit: three rows of
// the optimal string alignment table (a transposition of neighbours costs 1), on the stack for
// words of up to 63 bytes, as every catalog word is.
std::size_t BoundedDistance(std::string_view a, std::string_view b, std::size_t limit) {
  constexpr std::size_t kShort = 64;
  std::array<std::size_t, 3 * kShort> rows;  // every cell is written before it is read
  std::vector<std::size_t> long_rows;
  std::size_t* store = rows.data();
  if (b.size() + 1 > kShort) {
    long_rows.resize(3 * (b.size() + 1));
    store = long_rows.data();
  }
  const std::size_t width = b.size() + 1;
  std::size_t* before = store;
  std::size_t* previous = store + width;
  std::size_t* current = store + 2 * width;
  for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
  bool previous_above = false;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    std::size_t row_min = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      std::size_t best = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        best = std::min(best, before[j - 2] + 1);
      }
      current[j] = best;
      row_min = std::min(row_min, best);
    }
    // Every later cell comes from the two rows above it: when both exceed the limit, so will
    // the result.
    const bool above = row_min > limit;
    if (above && previous_above) return limit + 1;
    previous_above = above;
    std::size_t* oldest = before;
    before = previous;
    previous = current;
    current = oldest;
  }
  return std::min(previous[b.size()], limit + 1);
}

// The distance of the words compared without ASCII case; suggestions never hinge on case.
std::size_t FoldedDistance(std::string_view a, std::string_view b, std::size_t limit) {
  std::array<char, 64> fa{}, fb{};
  if (a.size() > fa.size() || b.size() > fb.size()) return BoundedDistance(a, b, limit);
  for (std::size_t i = 0; i < a.size(); ++i) {
    fa[i] = static_cast<char>(detail::Lower(static_cast<unsigned char>(a[i])));
  }
  for (std::size_t i = 0; i < b.size(); ++i) {
    fb[i] = static_cast<char>(detail::Lower(static_cast<unsigned char>(b[i])));
  }
  return BoundedDistance({fa.data(), a.size()}, {fb.data(), b.size()}, limit);
}

// How far a suggestion may be from what is written: short words are too easily near another.
std::size_t AllowedDistance(std::size_t written_size) {
  return written_size <= 2 ? 0 : written_size <= 4 ? 1 : 2;
}

// The forms of each tag, which lie side by side, in a table hashed once (open addressing, no
// allocation): the checker looks up the name of every tag it reads, and a binary search of the
// forms by name was a share of a YAYA ghost's check worth taking back (BM_yaya_check; the
// figure is in bench/README.md).
class TagTable {
 public:
  TagTable() {
    const std::span<const Form> forms = detail::kForms;
    for (std::size_t first = 0; first < forms.size();) {
      std::size_t last = first + 1;
      while (last < forms.size() && forms[last].tag == forms[first].tag) ++last;
      // At most half the slots are taken, so that every probe ends at an empty one soon.
      if (++tags_ > kSlots / 2) throw std::logic_error("the tag table holds too few slots");
      std::size_t slot = Hash(forms[first].tag) & kMask;
      while (slots_[slot].count != 0) slot = (slot + 1) & kMask;
      slots_[slot] = {forms[first].tag, first, last - first};
      first = last;
    }
  }

  std::span<const Form> Find(std::string_view tag) const {
    for (std::size_t slot = Hash(tag) & kMask; slots_[slot].count != 0; slot = (slot + 1) & kMask)
      if (slots_[slot].tag == tag)
        return detail::kForms.subspan(slots_[slot].first, slots_[slot].count);
    return {};
  }

 private:
  // More than twice the forms, so that the table is never full and probes stay short.
  static constexpr std::size_t kSlots = 2048, kMask = kSlots - 1;
  struct Slot {
    std::string_view tag;
    std::size_t first = 0, count = 0;
  };

  static std::size_t Hash(std::string_view s) {  // FNV-1a, 64 bits wide on every build
    std::uint64_t h = 1469598103934665603u;
    for (const char c : s) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211u;
    return static_cast<std::size_t>(h);
  }

  std::array<Slot, kSlots> slots_{};
  std::size_t tags_ = 0;
};

std::span<const Form> FormsOfTag(std::string_view tag) {
  static const TagTable kTable;
  return kTable.Find(tag);
}

// The part of a name that suggestions weigh: the name without its backslash or percent sign.
std::size_t SigilSize(std::string_view name) {
  return !name.empty() && (name[0] == '\\' || name[0] == '%') ? 1 : 0;
}

}  // namespace

std::string_view FamilyTitle(Family family) {
  switch (family) {
    case Family::kScope:
      return "Scope";
    case Family::kSurface:
      return "Surface, animation and window";
    case Family::kBalloon:
      return "Balloon and text";
    case Family::kFont:
      return "Font";
    case Family::kWait:
      return "Wait and timing";
    case Family::kChoice:
      return "Choice";
    case Family::kMarker:
      return "Choice and anchor markers";
    case Family::kEvent:
      return "Event";
    case Family::kSound:
      return "Sound";
    case Family::kOpen:
      return "Open and close";
    case Family::kProperty:
      return "Property";
    case Family::kSystem:
      return "Other system commands";
    case Family::kMeta:
      return "Meta words";
  }
  return {};
}

std::span<const Form> AllForms() { return detail::kForms; }

std::span<const Form> Lookup(std::string_view name) {
  const std::size_t open = name.find('[');
  const std::string_view tag = name.substr(0, open);
  const std::span<const Form> forms = FormsOfTag(tag);
  if (open == std::string_view::npos) return forms;
  // Forms sharing leading words lie side by side: keep the run whose words begin with the
  // written ones.
  std::string_view words = name.substr(open + 1);
  const auto starts_with_words = [words](const Form& form) {
    std::string_view rest = words;
    std::size_t i = 0;
    for (; !rest.empty(); ++i) {
      const std::size_t comma = rest.find(',');
      const std::string_view word = rest.substr(0, comma);
      if (i >= form.leading_words || form.brackets[0].fields[i].text != word) return false;
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    return true;
  };
  const auto first = std::find_if(forms.begin(), forms.end(), starts_with_words);
  const auto last = std::find_if_not(first, forms.end(), starts_with_words);
  return {first, last};
}

std::span<const Shape> AllShapes() { return detail::kShapes; }

const Shape* FindShape(std::string_view name) {
  for (const Shape& shape : detail::kShapes) {
    if (shape.name == name) return &shape;
  }
  return nullptr;
}

std::span<const std::string_view> WordsAfter(std::string_view path) {
  for (const detail::WordList& list : detail::kWordLists) {
    if (list.path == path) return list.words;
  }
  return {};
}

std::size_t EditDistance(std::string_view a, std::string_view b) {
  return BoundedDistance(a, b, a.size() + b.size());
}

std::optional<std::string_view> SuggestWord(std::string_view written,
                                            std::span<const std::string_view> words) {
  for (std::string_view word : words) {
    if (word == written) return std::nullopt;
  }
  for (std::string_view word : words) {
    if (detail::EqualsIgnoringCase(word, written)) return word;
  }
  const std::size_t allowed = AllowedDistance(written.size());
  std::optional<std::string_view> best;
  std::size_t best_distance = allowed + 1;
  for (std::string_view word : words) {
    const std::size_t gap =
        word.size() > written.size() ? word.size() - written.size() : written.size() - word.size();
    if (gap >= best_distance) continue;
    const std::size_t distance = FoldedDistance(written, word, best_distance - 1);
    if (distance < best_distance) {
      best = word;
      best_distance = distance;
    }
  }
  return best;
}

std::optional<std::string_view> SuggestName(std::string_view written) {
  if (written.empty()) return std::nullopt;
  const std::size_t sigil = SigilSize(written);
  std::optional<std::string_view> best;
  std::size_t best_distance = AllowedDistance(written.size() - sigil) + 1;
  for (std::string_view name : detail::kNames) {
    if (name == written) return std::nullopt;
  }
  for (std::string_view name : detail::kNames) {
    // A tag is never suggested for a meta word, nor the other way round.
    if (name[0] != written[0]) continue;
    if (detail::EqualsIgnoringCase(name, written)) return name;
    const std::size_t gap =
        name.size() > written.size() ? name.size() - written.size() : written.size() - name.size();
    if (gap >= best_distance) continue;
    const std::size_t distance =
        FoldedDistance(written.substr(sigil), name.substr(sigil), best_distance - 1);
    if (distance < best_distance) {
      best = name;
      best_distance = distance;
    }
  }
  return best;
}

std::string WriteSample(const Form& form) {
  std::string out(form.tag);
  if (form.attached != nullptr) out += form.attached->shape->sample.substr(0, 1);
  for (const Bracket& bracket : form.brackets) {
    out += '[';
    for (std::size_t i = 0; i < bracket.fields.size(); ++i) {
      const Field& field = bracket.fields[i];
      if (i > 0) out += ',';
      out += field.shape == nullptr ? field.text : field.shape->sample;
    }
    out += ']';
  }
  return out;
}

}  // namespace ssp::catalog

/*
 * Runs one script command by looking up its subcommand name in a table of small handlers.
 * ProcSpCmd reads the three arguments, folds the name to lower case and either makes a parser or
 * finds the one whose number stands in the group's object member. The parsers sit in one
 * process-wide list, so their settings and input last from call to call. A script has to create an
 * object and have its number in that member before it uses another subcommand.
 */
#include "dll_ssparser_function.h"

#include <memory>
#include <string_view>
#include <vector>

#include "dll_plugin_helper.h"
#include "druvo_import.h"
#include "element_kinds.h"
#include "sp_cmd_contract.h"

namespace {

namespace sp_cmd = ssp::sp_cmd;
using ssp::language::kKindLabels;
using ssp::sp_cmd::kElementsMember;
using ssp::sp_cmd::kKindsMember;
using ssp::sp_cmd::kObjectMember;

// The command layer's messages, in code page 932.
const char kObjectNotFound[] =  // オブジェクトが特定できません。
    "\203I\203u\203W\203F\203N\203g\202\252\223\301\222\350\202\305\202\253\202\334\202\271\202"
    "\361\201B";
const char kElementsNotFound[] =  // 解析要素が特定できません。
    "\211\360\220\315\227v\221f\202\252\223\301\222\350\202\305\202\253\202\334\202\271\202\361"
    "\201B";
const char kKindsNotFound[] =  // 解析種別が特定できません。
    "\211\360\220\315\216\355\225\312\202\252\223\301\222\350\202\305\202\253\202\334\202\271\202"
    "\361\201B";

// Parser objects live until the process ends; a script names one by its index + 1, and any
// other number is refused rather than taken for an address.
std::vector<std::unique_ptr<TVoziZirozeda>>& Objects() {
  // The list is allocated and never deleted, so no destructor runs at exit. Holding pointers keeps
  // each parser at its address when the list grows.
  static auto* objects = new std::vector<std::unique_ptr<TVoziZirozeda>>();
  return *objects;
}

std::int32_t CreateObject(ValueHandle group) {
  auto& objects = Objects();
  // The new size is the number handed out and must fit a signed 32-bit integer: 0x7FFFFFFE objects
  // still allow one more, numbered 0x7FFFFFFF.
  if (objects.size() >= 0x7FFFFFFF) throw ssp::classlib::Exception(kObjectNotFound);
  objects.push_back(std::make_unique<TVoziZirozeda>(group));
  return static_cast<std::int32_t>(objects.size());
}

TVoziZirozeda& ObjectOfGroup(ValueHandle group) {
  const ValueHandle member = ruvo_group_findMember(group, kObjectMember);
  if (member == 0) throw ssp::classlib::Exception(kObjectNotFound);
  const std::int32_t reference = ValueToInt(member);
  auto& objects = Objects();
  // With two objects, 1 and 2 pass and 3 is refused. Zero must be refused too, because subtracting
  // 1 from it would wrap the index.
  if (reference <= 0 || static_cast<std::size_t>(reference) > objects.size())
    throw ssp::classlib::Exception(kObjectNotFound);
  return *objects[static_cast<std::size_t>(reference) - 1];
}

// Folds "Create" to "create" whatever the locale, so a subcommand name containing an ASCII capital
// could not be matched.
std::string FoldAsciiCapitals(std::string name) {
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
  return name;
}

// Empties the group's member and refills it as an array of one new string per element.
template <typename ItemText>
void RefillArray(ValueHandle group, const char* member_name, const char* missing_message,
                 std::int32_t count, ItemText item_text) {
  const ValueHandle member = ruvo_group_findMember(group, member_name);
  if (member == 0) throw ssp::classlib::Exception(missing_message);
  // The same handle is emptied and then made an array, so the group keeps its member and only the
  // content changes. A count of zero leaves an empty array.
  ruvo_var_free(member);
  ruvo_ary_create(member);
  for (std::int32_t i = 0; i < count; ++i) ruvo_ary_add(member, NewStrValue(item_text(i)));
}

// The input is set first because both arrays are read from the parser afterwards. A missing member
// raises only when its turn comes: without the kinds member, the new input and the refilled
// elements stay.
ValueHandle InputStringSet(TVoziZirozeda& parser, ValueHandle group, ValueHandle c) {
  parser.SetInputString(ValueToStr(c, TSsParser::kRoomAfterInput));
  RefillArray(group, kElementsMember, kElementsNotFound, parser.Count(),
              [&parser](std::int32_t i) { return parser.StrView(i); });
  // Entry i here gives the kind of entry i in the elements array. MarkUpType indexes the labels
  // directly, so their order has to follow its values.
  RefillArray(group, kKindsMember, kKindsNotFound, parser.Count(),
              [&parser](std::int32_t i) { return kKindLabels[parser.MarkUpType(i)]; });
  return 0;
}

ValueHandle Bool(bool value) { return NewIntValue(value ? 1 : 0); }

using Subcommand = ValueHandle (*)(TVoziZirozeda& parser, ValueHandle group, ValueHandle c);

struct SubcommandEntry {
  std::string_view name;
  Subcommand run;
};

const SubcommandEntry kSubcommands[] = {
    {sp_cmd::kEscapeInvalidMetaSet,
     [](TVoziZirozeda& p, ValueHandle, ValueHandle c) -> ValueHandle {
       // Any nonzero integer turns the setting on, negative ones included.
       p.SetEscapeInvalidMeta(ValueToInt(c) != 0);
       return 0;
     }},
    {sp_cmd::kEscapeInvalidMetaGet,
     [](TVoziZirozeda& p, ValueHandle, ValueHandle) { return Bool(p.EscapeInvalidMeta()); }},
    {sp_cmd::kLeaveEscapeSet,
     [](TVoziZirozeda& p, ValueHandle, ValueHandle c) -> ValueHandle {
       p.SetLeaveEscape(ValueToInt(c) != 0);
       return 0;
     }},
    {sp_cmd::kLeaveEscapeGet,
     [](TVoziZirozeda& p, ValueHandle, ValueHandle) { return Bool(p.LeaveEscape()); }},
    {sp_cmd::kTagPatternSet,
     [](TVoziZirozeda& p, ValueHandle, ValueHandle c) -> ValueHandle {
       p.TagPattern().SetText(ValueToStr(c));
       return 0;
     }},
    {sp_cmd::kTagPatternGet,
     [](TVoziZirozeda& p, ValueHandle, ValueHandle) { return NewStrValue(p.TagPattern().Text()); }},
    {sp_cmd::kMetaPatternSet,
     [](TVoziZirozeda& p, ValueHandle, ValueHandle c) -> ValueHandle {
       p.MetaPattern().SetText(ValueToStr(c));
       return 0;
     }},
    {sp_cmd::kMetaPatternGet, [](TVoziZirozeda& p, ValueHandle,
                                 ValueHandle) { return NewStrValue(p.MetaPattern().Text()); }},
    {sp_cmd::kInputStringSet, InputStringSet},
    {sp_cmd::kInputStringGet,
     [](TVoziZirozeda& p, ValueHandle, ValueHandle) { return NewStrValue(p.InputString()); }},
    {sp_cmd::kMatch,
     [](TVoziZirozeda&, ValueHandle, ValueHandle c) {
       // Here the argument is an array, with the subject at 0 and the pattern at 1. The parser
       // goes unused, yet the group must still name a valid object.
       const std::string subject = ValueToStr(ruvo_ary_get(c, 0));
       const std::string pattern = ValueToStr(ruvo_ary_get(c, 1));
       return NewIntValue(TSsParser::Match(subject, pattern));
     }},
    {sp_cmd::kGetParam,
     [](TVoziZirozeda&, ValueHandle, ValueHandle c) {
       const std::string text = ValueToStr(ruvo_ary_get(c, 0));
       const std::int32_t n = ValueToInt(ruvo_ary_get(c, 1));
       return NewStrValue(TSsParser::GetParam(text, n));
     }},
    {sp_cmd::kEscapeParam,
     [](TVoziZirozeda&, ValueHandle, ValueHandle c) {
       return NewStrValue(TSsParser::EscapeParam(ValueToStr(c)));
     }},
};

}  // namespace

RUVO_HOST_ENTRY ValueHandle RUVO_CALL ProcSpCmd(CallHandle call) {
  const ValueHandle a = ruvo_getFuncArg(call, 0);
  const ValueHandle b = ruvo_getFuncArg(call, 1);
  const ValueHandle c = ruvo_getFuncArg(call, 2);
  const std::string name = FoldAsciiCapitals(ValueToStr(b));
  // Handled before the lookup, since the group need not name an object yet.
  if (name == sp_cmd::kCreate) return NewIntValue(CreateObject(a));
  // The object is resolved before the name is compared, so a group without one raises even for an
  // unknown subcommand.
  TVoziZirozeda& parser = ObjectOfGroup(a);
  for (const auto& sub : kSubcommands)
    if (sub.name == name) return sub.run(parser, a, c);
  // An unknown name gives no result and no error.
  return 0;
}

/*
 * Drives the plug-in's command from C++: a session holds one host group, passes it with a
 * sub-command name and an optional argument to each call, and copies the answer out as an int or a
 * string. Setters, getters and the match and parameter helpers go through CallSpCmd, and the
 * temporary handles are released at scope end. The group owns its member values, so it must
 * outlive the use of their handles.
 */
#include "sp_session.h"

#include "sp_cmd_contract.h"

namespace ssp::druvo {
namespace {

// A host value released at the end of its scope.
class Value {
 public:
  explicit Value(druvo_value v) : v_(v) {}
  ~Value() {
    // Handle 0 stands for no value, and Release would fail on it.
    if (v_ != 0) ssp::druvo::Release(v_);
  }
  Value(const Value&) = delete;
  Value& operator=(const Value&) = delete;
  druvo_value get() const { return v_; }

 private:
  druvo_value v_;
};

}  // namespace

// The members belong to the group and die with it, so they are returned as bare handles; only the
// create call's result is released here. That result must be an integer, or IntOf fails.
SpGroup NewSpGroup() {
  SpGroup sp;
  sp.group = ssp::druvo::NewGroup();
  sp.object = ssp::druvo::AddMember(sp.group, ssp::sp_cmd::kObjectMember);
  sp.elements = ssp::druvo::AddMember(sp.group, ssp::sp_cmd::kElementsMember);
  sp.kinds = ssp::druvo::AddMember(sp.group, ssp::sp_cmd::kKindsMember);
  const Value reference(CallSpCmd(sp.group, ssp::sp_cmd::kCreate, 0));
  ruvo_int2var(ssp::druvo::IntOf(reference.get()), sp.object);
  return sp;
}

// The caller keeps c and must release the returned value. The name lives until the call has
// returned.
druvo_value CallSpCmd(druvo_value group, std::string_view sub, druvo_value c) {
  const Value name(ssp::druvo::NewString(sub));
  return ssp::druvo::Call(ssp::sp_cmd::kCommand, {group, name.get(), c});
}

SpSession::SpSession(const std::string& plugin_path) : plugin_(plugin_path) {
  // Must come first: NewSpGroup already runs the create command.
  plugin_.Import();
  const SpGroup sp = NewSpGroup();
  group_ = sp.group;
  elements_ = sp.elements;
  kinds_ = sp.kinds;
}

SpSession::~SpSession() {
  if (group_ != 0) ssp::druvo::Release(group_);
}

druvo_value SpSession::Call(std::string_view sub, druvo_value c) {
  return CallSpCmd(group_, sub, c);
}

void SpSession::SetInt(std::string_view sub, std::int32_t value) {
  const Value c(ssp::druvo::NewInt(value));
  const Value result(Call(sub, c.get()));
}

void SpSession::SetText(std::string_view sub, const std::string& value) {
  const Value c(ssp::druvo::NewString(value));
  const Value result(Call(sub, c.get()));
}

std::string SpSession::GetText(std::string_view sub) {
  const Value result(Call(sub, 0));
  // Copied out before result is released; an integer answer of 42 becomes "42", and nothing
  // becomes an empty string.
  return ssp::druvo::BytesOf(result.get());
}

void SpSession::SetLeaveEscape(bool on) { SetInt(ssp::sp_cmd::kLeaveEscapeSet, on ? 1 : 0); }

void SpSession::SetEscapeInvalidMeta(bool on) {
  SetInt(ssp::sp_cmd::kEscapeInvalidMetaSet, on ? 1 : 0);
}

void SpSession::SetTagPatterns(const std::string& lines) {
  SetText(ssp::sp_cmd::kTagPatternSet, lines);
}

void SpSession::SetMetaPatterns(const std::string& lines) {
  SetText(ssp::sp_cmd::kMetaPatternSet, lines);
}

void SpSession::Parse(std::string script) {
  const Value c(ssp::druvo::NewString(script));
  // The swap hands the buffer to a temporary that frees it at once, so a long script isn't held
  // twice during the call.
  std::string().swap(script);  // only the host's copy is needed from here on
  const Value result(Call(ssp::sp_cmd::kInputStringSet, c.get()));
}

void SpSession::ReleaseElements() {
  for (const druvo_value member : {elements_, kinds_}) {
    // Empties the member but keeps its handle, so the group and this session can go on using it as
    // a new empty array.
    ruvo_var_free(member);
    ruvo_ary_create(member);
  }
}

std::int32_t SpSession::Match(const std::string& subject, const std::string& pattern) {
  const Value args(ssp::druvo::NewArray());
  // Once added, an item is owned by the array and dies with it; releasing it separately would
  // fail.
  ruvo_ary_add(args.get(), ssp::druvo::NewString(subject));
  ruvo_ary_add(args.get(), ssp::druvo::NewString(pattern));
  const Value result(Call(ssp::sp_cmd::kMatch, args.get()));
  return ssp::druvo::IntOf(result.get());
}

std::string SpSession::GetParam(const std::string& text, std::int32_t n) {
  const Value args(ssp::druvo::NewArray());
  ruvo_ary_add(args.get(), ssp::druvo::NewString(text));
  ruvo_ary_add(args.get(), ssp::druvo::NewInt(n));
  const Value result(Call(ssp::sp_cmd::kGetParam, args.get()));
  return ssp::druvo::BytesOf(result.get());
}

std::string SpSession::EscapeParam(const std::string& text) {
  const Value c(ssp::druvo::NewString(text));
  const Value result(Call(ssp::sp_cmd::kEscapeParam, c.get()));
  return ssp::druvo::BytesOf(result.get());
}

}  // namespace ssp::druvo

#pragma once
// Remote-call handlers: component methods known by their declared name. Each class that declares (or
// overrides) a handler registers it once in its .cpp:
//
//   void RpcUpdateScore(int32_t score);                         // in the class
//   ARENA_REGISTER_RPC(ScoreBoard, RpcUpdateScore);              // in ScoreBoard.cpp
//
// Senders pass the bound method (&ScoreBoard::RpcUpdateScore) and the registry gives its name, so no
// call names a handler by a string. Receivers find the handler by that name on the components of the
// view's object and convert the arguments to the handler's parameter types; a name that is not
// registered or arguments of other kinds are refused with the reason. Handlers return nothing and
// take 0 to 10 parameters of the kinds NetworkValue knows. Overloaded handler names are not supported.
// The table is filled during static initialisation and only read afterwards.
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/network/NetworkValue.h"

namespace engine {

inline constexpr size_t MAX_RPC_PARAMETERS = 10;

class RpcHandler {
 public:
  explicit RpcHandler(std::string name) : name_(std::move(name)) {}
  virtual ~RpcHandler() = default;
  const std::string& name() const { return name_; }
  // Whether the component is of the handler's class (or derived from it).
  virtual bool Accepts(Component& c) const = 0;
  // Whether the component's own class registered this handler (preferred over a base's entry).
  virtual bool IsExactType(const Component& c) const = 0;
  virtual size_t Arity() const = 0;
  // "(int, string)": the parameter kinds, for error messages.
  virtual std::string Signature() const = 0;
  // Converts the arguments and runs the handler; false, with the reason, when they do not match.
  virtual bool Invoke(Component& c, const NetArray& args, const NetTypes& types,
                      std::string& error) const = 0;
  // Whether this entry was registered for exactly this method pointer.
  virtual bool Matches(const std::type_info& pointerType, const void* pointer) const = 0;

 private:
  std::string name_;
};

class RpcRegistry {
 public:
  static void Add(std::unique_ptr<RpcHandler> handler);
  // Every handler registered under the name (one per registering class); nullptr when none.
  static const std::vector<const RpcHandler*>* Find(std::string_view name);
  // The entry registered for this bound method; nullptr when it was not registered.
  template <typename Method>
  static const RpcHandler* FindMethod(Method method) {
    return FindByPointer(typeid(Method), &method);
  }

 private:
  static const RpcHandler* FindByPointer(const std::type_info& type, const void* pointer);
};

namespace detail {

template <typename... P>
std::string RpcSignature() {
  std::string s = "(";
  bool first = true;
  ((s += (first ? "" : ", "), s += NetworkValue<std::decay_t<P>>::Name(), first = false), ...);
  return s + ")";
}

inline std::string KindText(const NetValue& v) {
  return NetKindName(v.kind());
}

template <typename C, typename Base, typename... P>
class TypedRpcHandler final : public RpcHandler {
 public:
  using Method = void (Base::*)(P...);
  static_assert(sizeof...(P) <= MAX_RPC_PARAMETERS, "remote-call handlers take at most 10 parameters");

  TypedRpcHandler(std::string name, Method method) : RpcHandler(std::move(name)), method_(method) {}

  bool Accepts(Component& c) const override { return dynamic_cast<C*>(&c) != nullptr; }
  bool IsExactType(const Component& c) const override { return typeid(c) == typeid(C); }
  size_t Arity() const override { return sizeof...(P); }
  std::string Signature() const override { return RpcSignature<P...>(); }

  bool Invoke(Component& c, const NetArray& args, const NetTypes& types, std::string& error) const override {
    C* self = dynamic_cast<C*>(&c);
    if (!self) {
      error = "component is not a handler's class";
      return false;
    }
    if (args.size() != sizeof...(P)) {
      error = "expects " + std::to_string(sizeof...(P)) + " argument(s) " + Signature() + ", got " +
              std::to_string(args.size());
      return false;
    }
    return Call(*self, args, types, error, std::index_sequence_for<P...>{});
  }

  bool Matches(const std::type_info& pointerType, const void* pointer) const override {
    return pointerType == typeid(Method) && *static_cast<const Method*>(pointer) == method_;
  }

 private:
  template <size_t... I>
  bool Call([[maybe_unused]] C& self, [[maybe_unused]] const NetArray& args,
            [[maybe_unused]] const NetTypes& types, [[maybe_unused]] std::string& error,
            std::index_sequence<I...>) const {
    [[maybe_unused]] std::tuple<std::optional<std::decay_t<P>>...> values{FromNetValue<P>(args[I], types)...};
    bool ok = true;
    ((ok = ok && Check<I, P>(std::get<I>(values), args[I], error)), ...);
    if (!ok) return false;
    (self.*method_)(std::move(*std::get<I>(values))...);
    return true;
  }

  template <size_t I, typename T>
  static bool Check(const std::optional<std::decay_t<T>>& value, const NetValue& arg, std::string& error) {
    if (value) return true;
    error = "argument " + std::to_string(I + 1) + " should be " + NetworkValue<std::decay_t<T>>::Name() +
            ", got " + KindText(arg);
    if (arg.kind() == NetValue::Kind::Custom) error += " " + std::to_string(arg.GetCustom()->code);
    return false;
  }

  Method method_;
};

struct RpcRegistrar {
  explicit RpcRegistrar(std::unique_ptr<RpcHandler> handler) { RpcRegistry::Add(std::move(handler)); }
};

template <typename C, typename Base, typename... P>
std::unique_ptr<RpcHandler> MakeRpcHandler(const char* name, void (Base::*method)(P...)) {
  static_assert(std::is_base_of_v<Component, C>, "remote-call handlers are component methods");
  static_assert(std::is_base_of_v<Base, C>, "the handler must be a method of the registering class");
  return std::make_unique<TypedRpcHandler<C, Base, P...>>(name, method);
}

}  // namespace detail

}  // namespace engine

#define ARENA_REGISTER_RPC(Class, Method)                                           \
  static const ::engine::detail::RpcRegistrar arenaRpcRegistrar_##Class##_##Method( \
      ::engine::detail::MakeRpcHandler<Class>(#Method, &Class::Method))

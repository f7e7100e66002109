// The program's QApplication and the one road by which a failure inside a slot, an event
// handler or a timer callback reaches the exception hook (a crash report or a numbered error).
// Qt frees nothing of its own frames when an exception unwinds through them, so every handler
// of ours that Qt calls catches its failure before it returns to Qt: through
// DeliverReportingExceptions, or through Reporting around the slot of a connection. The
// application's notify catches what slipped past them, as a last resort.
#pragma once

#include <QApplication>
#include <cstddef>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

class TReportingApplication : public QApplication {
 public:
  TReportingApplication(int& argc, char** argv) : QApplication(argc, argv) {}
  bool notify(QObject* receiver, QEvent* event) override;
};

// Runs the delivery of one event; an exception it raises goes to the exception hook, and
// the answer is then false.
bool DeliverReportingExceptions(const std::function<bool()>& deliver);

// Runs a handler that answers nothing; its failure goes to the exception hook.
void RunReporting(const std::function<void()>& handler);

namespace reporting_detail {

template <class F, class Args, size_t... I>
constexpr bool InvocableWith(std::index_sequence<I...>) {
  return std::is_invocable_v<F&, std::tuple_element_t<I, Args>...>;
}

// Calls the slot with as many of the signal's leading arguments as it takes, as Qt does.
template <size_t N, class F, class Args>
void InvokeLeading(F& slot, Args& args) {
  if constexpr (InvocableWith<F, Args>(std::make_index_sequence<N>())) {
    [&]<size_t... I>(std::index_sequence<I...>) { std::invoke(slot, std::get<I>(args)...); }
    (std::make_index_sequence<N>());
  } else {
    static_assert(N > 0, "the slot takes none of the signal's arguments");
    InvokeLeading<N - 1>(slot, args);
  }
}

}  // namespace reporting_detail

// The slot of a connection whose failure goes to the exception hook instead of through Qt:
//   connect(button, &QPushButton::clicked, context, Reporting([this] { Save(); }));
template <class F>
auto Reporting(F slot) {
  return [slot = std::move(slot)](auto&&... args) mutable {
    auto arguments = std::forward_as_tuple(args...);
    RunReporting([&] { reporting_detail::InvokeLeading<sizeof...(args)>(slot, arguments); });
  };
}

// The same for a member function of an object.
template <class C, class R, class... P>
auto Reporting(C* object, R (C::*member)(P...)) {
  return Reporting([object, member](P... arguments) { (object->*member)(arguments...); });
}

// Runs a program's main block and answers its exit code. An exception that escapes the block
// is shown as the exception hook shows it (its numbered error, or a crash report) and the
// answer is then 1: the program ends as a program ends, every library finalised, instead of
// through std::terminate and an abort. Settings its windows could not save are told last.
int RunMainBlock(const std::function<int()>& block);

#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace tess {

// The process-wide state of the engine layer (installed services, the input of a standalone run, the
// camera and event-system lists, the font cache, the clock...) lives in one context instead of in
// scattered statics. The game owns one for its lifetime and each test makes a fresh one, so nothing leaks
// from one game or test into the next. While a context lives it is the current one (contexts nest); the
// classes keep their static accessors, which reach the current context's holder of their state.
class ServiceContext {
public:
    ServiceContext();
    // Destroys the holders, newest first, then makes the context that was current before it current again.
    ~ServiceContext();
    ServiceContext(const ServiceContext&) = delete;
    ServiceContext& operator=(const ServiceContext&) = delete;

    // The innermost living context; before any is made, one that lasts as long as the process.
    static ServiceContext& Current();

    // The context's holder of type T, default-constructed on first use.
    template <class T>
    T& Get() {
        const size_t i = IndexOf<T>();
        if (i >= slots_.size()) slots_.resize(i + 1);
        if (!slots_[i]) {
            std::shared_ptr<void> made = std::make_shared<T>();  // may itself reach other holders
            if (i >= slots_.size()) slots_.resize(i + 1);
            slots_[i] = std::move(made);
            order_.push_back(i);
        }
        return *static_cast<T*>(slots_[i].get());
    }

    // Process-wide static state outside the engine layer (the game's own static classes) registers how
    // to put it back to its start: ResetStatics is the one reset that in-process replays, the verifier,
    // the fuzzer and the tests use between runs. Not registered, because no run can leave anything in
    // them for the next: caches keyed by what they cache and checked against it (sprites, pointer
    // handler masks, the sound mute flag by store generation), pools of free memory, the texture and
    // download registries (entries leave with their owners), the engine stack (each engine restores the
    // one before it), ids that only ever grow, and the log's level and sink, which the command line
    // (or a test's LogCapture) sets for the whole process.
    using ResetFunction = void (*)();
    static bool OnReset(ResetFunction reset);
    static void ResetStatics();

private:
    struct ProcessDefault {};
    explicit ServiceContext(ProcessDefault);
    static size_t NextIndex();
    template <class T>
    static size_t IndexOf() {
        static const size_t index = NextIndex();
        return index;
    }

    std::vector<std::shared_ptr<void>> slots_;
    std::vector<size_t> order_;  // creation order of the holders
    ServiceContext* previous_ = nullptr;
    bool linked_ = false;
};

}  // namespace tess

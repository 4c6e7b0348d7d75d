// A test answers the program's waits (a question box, a prompt in the command line, a popup
// menu, a dialog: platform/modal_wait.h) at the moment each one shows, as a user answers them,
// never by watching a clock for them. The answers are given in order before the program asks;
// each wait the program begins takes the next one.
//
// A wait the test gives no answer to, or one of another kind than the next answer is for, fails
// the test and is given up as Escape gives it up, so the program goes on instead of waiting for
// ever; so is a wait whose answer finds nothing to act on. A wait that goes on by itself (the
// Cancel box of a print) needs no answer, and takes one only when the next answer is for it. An
// answer the program never asked for fails the test when the answers are checked, at the latest
// when they go. An answer that leaves its wait still waiting, where the wait can tell, fails the
// test at once and the wait is given up.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>

#include "platform/modal_wait.h"

namespace tavo_test {

// From now on a wait of the program that no ModalAnswers answers fails the running test and is
// given up. The Qt test backend sets this up; ModalAnswers does too.
void fail_unanswered_waits();

class ModalAnswers {
public:
    using Kind = platform::ModalWaitKind;
    // Answers the wait as a user would: true once it did, false when what it needed to act on
    // was not there (the wait is then given up and the test fails).
    using Act = std::function<bool(const platform::ModalWait&)>;

    // The innermost ModalAnswers alive takes the waits.
    ModalAnswers();
    virtual ~ModalAnswers();
    ModalAnswers(const ModalAnswers&) = delete;
    ModalAnswers& operator=(const ModalAnswers&) = delete;

    // The next wait, after those already answered, is of this kind and act answers it. A
    // failure about it names the line that gave it.
    ModalAnswers& then(Kind kind, Act act, const char* file = __builtin_FILE(),
                       int line = __builtin_LINE());
    // Every answer given was taken; each one that was not fails the test, and is forgotten.
    void expect_all_taken();
    std::size_t untaken() const { return answers_.size(); }
    // How many waits began while this was the innermost, answered or not.
    int waits_seen() const { return waits_seen_; }

protected:
    // Called as each wait begins while this is the innermost: takes the next answer. A driver
    // of its own kind of answers overrides it.
    virtual void begins(const platform::ModalWait& wait);

private:
    friend void answer_wait(const platform::ModalWait& wait);

    struct Answer {
        Kind kind;
        Act act;
        const char* file;
        int line;
    };
    std::deque<Answer> answers_;
    int waits_seen_ = 0;
};

}  // namespace tavo_test

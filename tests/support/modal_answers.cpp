#include "tests/support/modal_answers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace tavo_test {

namespace {

std::vector<ModalAnswers*> g_books;  // innermost last

void give_up(const platform::ModalWait& wait) {
    if (wait.cancel) wait.cancel();
}

}  // namespace

void answer_wait(const platform::ModalWait& wait) {
    if (!g_books.empty()) {
        g_books.back()->begins(wait);
        return;
    }
    if (!wait.needs_answer) return;
    ADD_FAILURE() << "the program waits on a " << platform::modal_wait_kind_name(wait.kind)
                  << " (\"" << wait.text << "\") that the test gives no answer to; given up";
    give_up(wait);
}

void fail_unanswered_waits() {
    platform::set_modal_wait_observer(answer_wait);
}

ModalAnswers::ModalAnswers() {
    fail_unanswered_waits();
    g_books.push_back(this);
}

ModalAnswers::~ModalAnswers() {
    expect_all_taken();
    g_books.erase(std::remove(g_books.begin(), g_books.end(), this), g_books.end());
}

ModalAnswers& ModalAnswers::then(Kind kind, Act act, const char* file, int line) {
    answers_.push_back({kind, std::move(act), file, line});
    return *this;
}

void ModalAnswers::expect_all_taken() {
    for (const Answer& a : answers_) {
        ADD_FAILURE_AT(a.file, a.line) << "the program never waited on the "
                                       << platform::modal_wait_kind_name(a.kind) << " this answers";
    }
    answers_.clear();
}

void ModalAnswers::begins(const platform::ModalWait& wait) {
    // One that goes on by itself takes an answer only when the next one is for it.
    if (!wait.needs_answer && (answers_.empty() || answers_.front().kind != wait.kind)) return;
    ++waits_seen_;
    const char* kind = platform::modal_wait_kind_name(wait.kind);
    if (answers_.empty()) {
        ADD_FAILURE() << "the program waits on a " << kind << " (\"" << wait.text
                      << "\") that the test gives no answer to; given up";
        give_up(wait);
        return;
    }
    // Taken before it acts: what the answer does may begin the next wait.
    const Answer answer = std::move(answers_.front());
    answers_.pop_front();
    if (answer.kind != wait.kind) {
        ADD_FAILURE_AT(answer.file, answer.line)
            << "the program waits on a " << kind << " (\"" << wait.text
            << "\") where this answers a " << platform::modal_wait_kind_name(answer.kind)
            << "; given up";
        give_up(wait);
        return;
    }
    if (!answer.act(wait)) {
        ADD_FAILURE_AT(answer.file, answer.line) << "this answer found nothing to act on at the "
                                                 << kind << " (\"" << wait.text << "\"); given up";
        give_up(wait);
        return;
    }
    // An answer that leaves the wait waiting (keys without Return, a click beside the list)
    // would hold the test until the suite's limit: it fails now.
    if (wait.answered && !wait.answered()) {
        ADD_FAILURE_AT(answer.file, answer.line)
            << "this answer left the " << kind << " (\"" << wait.text << "\") waiting; given up";
        give_up(wait);
    }
}

}  // namespace tavo_test

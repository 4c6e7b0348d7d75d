/*
 * Keeps one program-wide guard record that says whether lens data is being read and refuses
 * commands to match. LensDataScope sets the scope flag and TrustedCodeScope clears it, each saving
 * the value it found and putting it back when destroyed, so nested scopes unwind in reverse order.
 * ForeignLensScope does the same for the refusing message. refuse_in_foreign_lens refuses a
 * command only while both that message and the scope flag are set, and only when the command does
 * more than run. A registered state reset clears all three fields.
 */
#include "runtime/lens_data_guard.h"

#include <cctype>

#include "platform/state_reset.h"
#include "runtime/definitions.h"
#include "runtime/dispatch_slots.h"
#include "runtime/messages.h"
#include "runtime/table_format.h"

namespace {
// The lens-data query installed at start, and whether a guarded scope is open.
struct LensDataGuardState {
    LensDataQuery lens_data_query = nullptr;
    bool scope_active = false;
    // The message that refuses a command choosing surfaces among a file's lines; 0 outside them.
    int foreign_message = 0;
};

LensDataGuardState g_guard;
}  // namespace

void set_lens_data_query(LensDataQuery query) {
    g_guard.lens_data_query = query;
}

// An open scope answers true without asking the installed query.
bool reading_lens_data() {
    return g_guard.scope_active ||
           (g_guard.lens_data_query != nullptr && g_guard.lens_data_query());
}

int refuse_while_reading_lens_data() {
    return reading_lens_data() ? kMsgNotWhileReadingLensData : 0;
}

bool in_lens_data_scope() {
    return g_guard.scope_active;
}

// Any number outside the table, such as -1 from a failed lookup, gives false, so find_name's
// result can be passed in unchecked.
bool lens_data_command(int command) {
    const Definitions& d = definitions();
    if (d.commands == nullptr || command < 0 || command >= d.command_count) return false;
    return (d.commands[command].flags & kRecordLensData) != 0;
}

int lens_data_command_named(const std::string& written) {
    const std::uint8_t* names = definitions().names;
    // A word of kLookupNameSize - 3 characters or more gives -1 before any lookup, which leaves
    // room for the "_l" suffix.
    if (names == nullptr || written.size() >= kLookupNameSize - 3) return -1;
    std::string word = written;
    for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The word's own name wins only when it is a lens-data command. For example, "Nxt" becomes
    // "nxt"; if that names no lens-data command, "nxt_l" is tried.
    if (const int own = find_name(names, word.c_str()); own >= 0 && lens_data_command(own)) {
        return own;
    }
    const int entry = find_name(names, (word + "_l").c_str());
    return lens_data_command(entry) ? entry : -1;
}

// The outer value is saved so that an inner scope ending does not clear the flag of a scope still
// open.
LensDataScope::LensDataScope() : saved_(g_guard.scope_active) {
    g_guard.scope_active = true;
}

LensDataScope::~LensDataScope() {
    g_guard.scope_active = saved_;
}

// Inside a LensDataScope this clears the flag until it ends, and then true is put back.
TrustedCodeScope::TrustedCodeScope() : saved_(g_guard.scope_active) {
    g_guard.scope_active = false;
}

TrustedCodeScope::~TrustedCodeScope() {
    g_guard.scope_active = saved_;
}

// An unknown command number counts as runs, so this never refuses it.
ForeignLensUse foreign_lens_use(int command) {
    const Definitions& d = definitions();
    if (d.commands == nullptr || command < 0 || command >= d.command_count) {
        return ForeignLensUse::runs;
    }
    const CommandRecord& record = d.commands[command];
    // A command that carries a context letter opens or closes a block.
    if (record.reserved != 0) return ForeignLensUse::block;
    // Stepping, inserting or deleting surfaces, and kCmdIms, all choose surfaces.
    if (record.plain_slot == kSlotInsertDeleteSurface || record.plain_slot == kSlotNextSurface ||
        command == kCmdIms) {
        return ForeignLensUse::chooses_surfaces;
    }
    return ForeignLensUse::runs;
}

ForeignLensScope::ForeignLensScope(int message) : saved_(g_guard.foreign_message) {
    g_guard.foreign_message = message;
}

ForeignLensScope::~ForeignLensScope() {
    g_guard.foreign_message = saved_;
}

// This stays true while a TrustedCodeScope has cleared the lens-data flag.
bool running_foreign_lens_line() {
    return g_guard.foreign_message != 0;
}

int refuse_in_foreign_lens(int command) {
    // The program's own lines (trusted again inside a command) are not the file's.
    if (g_guard.foreign_message == 0 || !g_guard.scope_active) return 0;
    // Only block and chooses_surfaces commands reach this point; the message gets the command's
    // short name.
    if (foreign_lens_use(command) == ForeignLensUse::runs) return 0;
    return set_error_msg(g_guard.foreign_message, symbol_short_name(command));
}

namespace {
void reset_lens_data_guard() {
    g_guard.lens_data_query = nullptr;
    g_guard.scope_active = false;
    g_guard.foreign_message = 0;
}
const platform::StateReset lens_data_guard_state_reset{
    "runtime/lens_data_guard", reset_lens_data_guard, platform::ResetLayer::runtime};
}  // namespace

/*
 * Composes one CAD export in memory and puts it in a file whole. open resolves the path, asking
 * with the Save dialog when the file argument was left out, and opens the atomic writer before any
 * drawing starts. It then saves the shared CadOutput sink and the drawing output mode and points
 * them at this object's string sink. finish puts them back, or the destructor does if finish never
 * ran, and commits the text through the step held in this file's state, which set_cad_commit_step
 * can replace. A failed drawing or commit discards the writer, so an existing file is left as it
 * was.
 */
#include "drawing/cad_export_file.h"

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/state_reset.h"
#include "platform/status.h"
#include "platform/ui.h"
#include "runtime/arg_cells.h"
#include "runtime/command_text.h"
#include "runtime/folder_lists.h"
#include "runtime/messages.h"
#include "runtime/settings.h"
#include "runtime/table_messages.h"
#include "tables/table_names.h"
#include "trace/drawing_buffers.h"

namespace {

// Commit runs only when the write returned 0; otherwise the write's status comes back unchanged.
int commit_whole(platform::AtomicFileWriter& writer, std::string_view text) {
    const int status = writer.write(text);
    return status != 0 ? status : writer.commit();
}

// The only state of this file, so the feature-layer reset brings back commit_whole after a test
// has installed its own step.
struct CadExportFileState {
    CadCommitStep commit = commit_whole;
};

CadExportFileState& state() {
    static CadExportFileState s;
    return s;
}

void reset_cad_export_file_state() {
    state() = CadExportFileState{};
}

const platform::StateReset cad_export_file_state_reset{
    "drawing/cad_export_file", reset_cad_export_file_state, platform::ResetLayer::feature};

}  // namespace

void set_cad_commit_step(CadCommitStep step) {
    // Null maps back to commit_whole, so finish never calls through a null step.
    state().commit = step != nullptr ? step : commit_whole;
}

std::string cad_export_path(const std::string& name, int mode) {
    return output_file_path(
        platform::with_default_extension(name, mode == kCadModeIges ? "igs" : "dxf"));
}

CadExportFile::~CadExportFile() {
    // The sink and mode go back first, so the shared CadOutput never points at this object's sink
    // once it is gone; the discard then drops the temporary file of an export that never reached
    // finish.
    if (active_) restore();
    writer_.discard();
}

// A file name left out is asked for with the Save dialog: 0 and the chosen path, 1 when the
// dialog was cancelled (nothing is written), or the failure of the dialog.
int ask_cad_file(int mode, std::string& path) {
    platform::FileDialogRequest request;
    request.save = true;
    request.title = msg_text(kMsgExportDialogTitle);
    request.folder = output_folder();
    if (mode == kCadModeIges) {
        request.default_extension = "igs";
        request.filters = {{"IGES files (*.igs)", "*.igs"}, {"All files (*.*)", "*.*"}};
    } else {
        request.default_extension = "dxf";
        request.filters = {{"DXF files (*.dxf)", "*.dxf"}, {"All files (*.*)", "*.*"}};
    }
    platform::UiBackend* ui = platform::current_ui();
    const platform::DialogResult result = show_file_dialog(ui, request);
    if (name_refused(result, request)) return kStopped;
    if (result == platform::DialogResult::cancelled) return 1;
    if (result != platform::DialogResult::ok || request.path.empty()) {
        return set_error_msg(kMsgCadFileCannotMake, "", "no file chosen");
    }
    path = request.path;
    return 0;
}

int CadExportFile::open(const std::string& name, int mode, int file_arg) {
    if (const int refused = refuse_given_name_of_no_file(file_arg, name, NamedFor::writing);
        refused != 0)
        return refused;
    // The dialog is used only when the argument was left out and the name is empty or all spaces;
    // a left-out argument that still carries text such as "lens1" is used as that name.
    if (arg_left_out(file_arg) && name.find_first_not_of(' ') == std::string::npos) {
        std::string chosen;
        const int asked = ask_cad_file(mode, chosen);
        if (asked == 1) return kCadExportCancelled;
        if (asked != 0) return asked;
        // The chosen name joins the running command's argument, so the line the history keeps
        // names the file.
        join_argument_answer(file_arg, chosen);
        path_ = cad_export_path(chosen, mode);
    } else {
        path_ = cad_export_path(name, mode);
    }
    // Decides the failure message later: an existing plain file gets kMsgLensWriteFailed, a path
    // with no file or a folder gets kMsgCadFileCannotMake.
    had_file_ = platform::path_exists(path_) && !platform::is_folder(path_);
    if (writer_.open(path_) != 0) {
        return set_error_msg(had_file_ ? kMsgLensWriteFailed : kMsgCadFileCannotMake, path_.c_str(),
                             writer_.reason().c_str());
    }
    // Saved before the sink is replaced so restore can put them back; the layer and polyline
    // counters start clear so the new drawing does not inherit an open polyline.
    CadOutput& out = cad_output();
    saved_sink_ = out.sink;
    saved_mode_ = drawing_buffers().output_mode;
    out.sink = &sink_;
    out.layer = 0;
    out.polyline_open = 0;
    out.vertex_count = 0;
    drawing_buffers().output_mode = mode;
    active_ = true;
    return 0;
}

void CadExportFile::restore() {
    CadOutput& out = cad_output();
    out.sink = saved_sink_;
    // Any polyline still open is dropped and not closed; its text is already in the sink.
    out.polyline_open = 0;
    out.vertex_count = 0;
    drawing_buffers().output_mode = saved_mode_;
    active_ = false;
}

int CadExportFile::finish(int result) {
    if (active_) restore();
    // A refused or failed drawing leaves the file as it was: half a drawing is no drawing.
    if (result != 0) {
        writer_.discard();
        return result;
    }
    // Only a drawing that returned 0 reaches the commit, with the whole composed text at once.
    const int status = state().commit(writer_, sink_.text());
    if (status == 0) {
        msg_box(kMsgDrawingFileWritten, path_.c_str());
        return 0;
    }
    writer_.discard();
    // The writer's own reason is preferred; the platform's text for the status is used only when
    // the writer gave none.
    const std::string reason =
        writer_.reason().empty() ? platform::status_text(status) : writer_.reason();
    return set_error_msg(had_file_ ? kMsgLensWriteFailed : kMsgCadFileCannotMake, path_.c_str(),
                         reason.c_str());
}

/*
 * Routes the lens operations' calls to optimisation functions held in one file-local pair of
 * function tables. The optimisation code installs them with set_optimise_links and
 * set_optimise_file_links. Each wrapper calls its member when it is set and otherwise returns a
 * fixed answer: -1 for the highest variable, {0,0,0} for a variable, 1 for the entry and the
 * configuration, and 0 for the dropped count.
 */
#include "lens/optimise_links.h"

namespace {

// The optimisation's links and its file links, installed at start.
struct OptimiseLinksState {
    OptimiseLinks links = {};
    OptimiseFileLinks file_links = {};
};

OptimiseLinksState g_optimise_links;

}  // namespace

void set_optimise_links(const OptimiseLinks* links) {
    // The table is copied, so the caller's struct need not outlive the call.
    g_optimise_links.links = links != nullptr ? *links : OptimiseLinks{};
}

void set_optimise_file_links(const OptimiseFileLinks* links) {
    g_optimise_links.file_links = links != nullptr ? *links : OptimiseFileLinks{};
}

int optimise_highest_variable() {
    return g_optimise_links.links.highest_variable != nullptr
               ? g_optimise_links.links.highest_variable()
               : -1;
}

OptimiseVariableRef optimise_variable_at(int index) {
    // Type 0 is what optimise_last_variable_surface skips, so an empty reference counts as no
    // variable.
    if (g_optimise_links.links.variable_at == nullptr) return {0, 0, 0};
    return g_optimise_links.links.variable_at(index);
}

void optimise_surface_inserted(int s) {
    if (g_optimise_links.links.surface_inserted != nullptr)
        g_optimise_links.links.surface_inserted(s);
}

void optimise_surface_deleted(int s) {
    if (g_optimise_links.links.surface_deleted != nullptr)
        g_optimise_links.links.surface_deleted(s);
}

void optimise_new_lens() {
    if (g_optimise_links.links.new_lens != nullptr) g_optimise_links.links.new_lens();
}

void fill_derivative_increments() {
    if (g_optimise_links.links.fill_derivative_increments != nullptr)
        g_optimise_links.links.fill_derivative_increments();
}

int optimise_current_variable_entry() {
    return g_optimise_links.links.current_variable_entry != nullptr
               ? g_optimise_links.links.current_variable_entry()
               : 1;
}

void optimise_surfaces_reversed(int a, int b) {
    if (g_optimise_links.links.surfaces_reversed != nullptr)
        g_optimise_links.links.surfaces_reversed(a, b);
}

void optimise_image_surface_changed() {
    if (g_optimise_links.links.image_surface_changed != nullptr)
        g_optimise_links.links.image_surface_changed();
}

int optimise_last_variable_surface() {
    int last = -1;
    // The bound is asked again on every pass. With no links it is -1, so the loop does not run and
    // -1 comes back.
    for (int i = 0; i <= optimise_highest_variable(); ++i) {
        const OptimiseVariableRef v = optimise_variable_at(i);
        // Entries of type 0 are gaps in the table and never count.
        if (v.type != 0 && v.surface > last) last = v.surface;
    }
    return last;
}

int optimise_drop_variables_beyond(int image) {
    return g_optimise_links.links.drop_variables_beyond != nullptr
               ? g_optimise_links.links.drop_variables_beyond(image)
               : 0;
}

void optimise_write_variables() {
    if (g_optimise_links.file_links.write_variables != nullptr)
        g_optimise_links.file_links.write_variables();
}

void optimise_write_operands() {
    if (g_optimise_links.file_links.write_operands != nullptr)
        g_optimise_links.file_links.write_operands();
}

int optimise_current_configuration() {
    return g_optimise_links.file_links.current_configuration != nullptr
               ? g_optimise_links.file_links.current_configuration()
               : 1;
}

void optimise_set_configuration(int configuration) {
    if (g_optimise_links.file_links.set_configuration != nullptr)
        g_optimise_links.file_links.set_configuration(configuration);
}

void optimise_after_lens_read() {
    if (g_optimise_links.file_links.after_lens_read != nullptr)
        g_optimise_links.file_links.after_lens_read();
}

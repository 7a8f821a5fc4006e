// Which Input object serves a Grid cell, and which Grid an object serves.
#include "grid_record.h"
#include "elemread.h"
#include "gui_model.h"

namespace {

// The classes whose objects can serve a cell.
bool serves_cells(int cls) {
    switch (cls) {
        case 2: case 4: case 5: case 13: case 46: case 57: case 59: case 73: case 78: case 79: case 83: case 88:
            return true;
        default: return false;
    }
}

// The classes whose Grid is found from the object itself.
bool input_class(int cls) {
    switch (cls) {
        case 2: case 4: case 5: case 13: case 46: case 57: case 73: case 78: case 79: return true;
        default: return false;
    }
}

int qualified(int object) { return object > 0 && serves_cells(gui_class_of(object)) ? object : 0; }

}  // namespace

int grid_input_object(int n, int64_t col, int64_t row) {
    int64_t rows, cols;
    grid_shape(n, &rows, &cols);
    if (!grid_link(n, GL_INPUT) || col < 0 || row < 0 || col >= cols || row >= rows) return 0;
    int64_t type = 0;
    if (word t = grid_link(n, GL_CELL_TYPES); t && pocket_kind_of(as_pocket(t)) == KIND_SIMPLE_ARRAY &&
                                             pocket_rank(as_pocket(t)) == 2 &&
                                             uint64_t(row * cols + col) < pocket_element_count(as_pocket(t))) {
        double x = element_double(pocket_data(as_pocket(t)), pocket_type(as_pocket(t)), uint64_t(row * cols + col), 0);
        type = x >= 1 ? int64_t(x) - 1 : 0;
    }
    return grid_input_of_type(n, type);
}

int grid_input_of_type(int n, int64_t type) {
    word input = grid_link(n, GL_INPUT);
    if (!input) return 0;
    pocket* p = as_pocket(input);
    if (pocket_kind_of(p) == KIND_NESTED_ARRAY) {
        uint64_t k = pocket_element_count(p);
        if (!k) return 0;
        word item = gui_items(input)[pocket_rank(p) == 0 || uint64_t(type) >= k ? 0 : type];
        return qualified(gui_object_of_value(item));
    }
    if (gui_is_text(input) || pocket_type(p) == ET_REFERENCE) return qualified(gui_object_of_value(input));
    // numbers: an object number only when it names an object that can serve a cell
    uint64_t k = pocket_element_count(p);
    if (!k || !(element_type_table[pocket_type(p)].class_bits & ETC_NUMERIC)) return 0;
    double x = element_double(pocket_data(p), pocket_type(p), uint64_t(type) < k ? uint64_t(type) : 0, 0);
    if (!gui_whole_in(x, 1, double(gui_object_limit()) - 1)) return 0;
    return qualified(int(x));
}

int grid_of_input_object(int object) {
    int cls = gui_class_of(object);
    if (cls == GRID_CLASS) return object;
    if (!input_class(cls)) return 0;
    int parent = gui_parent_of(object);
    if (gui_class_of(parent) == GRID_CLASS) return parent;
    // the first Grid whose Input names it
    int limit = gui_object_limit();
    for (int g = 1; g < limit; g++) {
        if (gui_class_of(g) != GRID_CLASS) continue;
        word input = grid_link(g, GL_INPUT);
        if (!input) continue;
        pocket* p = as_pocket(input);
        if (pocket_kind_of(p) == KIND_NESTED_ARRAY) {
            // a name's lookup may allocate: the Input is read again for each item
            for (uint64_t i = 0; (input = grid_link(g, GL_INPUT)) && i < pocket_element_count(as_pocket(input)); i++)
                if (gui_object_of_value(gui_items(input)[i]) == object) return g;
        } else if (gui_is_text(input) || pocket_type(p) == ET_REFERENCE) {
            if (gui_object_of_value(input) == object) return g;
        } else if (element_type_table[pocket_type(p)].class_bits & ETC_NUMERIC) {
            for (uint64_t i = 0; i < pocket_element_count(p); i++)
                if (element_double(pocket_data(p), pocket_type(p), i, 0) == double(object)) return g;
        }
    }
    return 0;
}

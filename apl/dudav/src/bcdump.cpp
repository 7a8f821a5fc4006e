// 400⌶, the user's handle on the compiler: the compile modes, and per named
// function whether it is compiled, a compilation with its diagnostics, the
// discarding of compiled forms and a readable dump of the bytecode.
#include <cstdio>
#include <cstring>
#include "bytecode.h"
#include "bc_namesource.h"
#include "sysnames.h"
#include "bc_selassign.h"
#include "error.h"
#include "evaluator.h"
#include "dfn.h"
#include "fnbody.h"
#include "heap.h"
#include "ibeam.h"
#include "names.h"
#include "op.h"
#include "root.h"
#include "tokens.h"

namespace {

// ---- the dump ----

// Tuned: a dump longer than this is cut (the text is for reading).
constexpr size_t DUMP_MAX = 1 << 20;
// Points at the static buffer of the dump case in operate, which must set it and zero dump_length
// before the first put. The text has no terminating zero: dump_length alone says where it ends.
char16_t* dump_text = nullptr;
size_t dump_length = 0;

// Widens each byte to one char16 unit, so it suits plain ASCII text. Once the buffer holds
// DUMP_MAX units this and put16 drop the rest silently, so callers need no length check of their
// own.
void put(const char* s) {
    while (*s && dump_length < DUMP_MAX) dump_text[dump_length++] = char16_t(uint8_t(*s++));
}
void put16(const char16_t* s) {
    while (*s && dump_length < DUMP_MAX) dump_text[dump_length++] = *s++;
}
// Both numbers are passed whatever the format uses; printf ignores arguments left over. One piece
// is cut at 63 characters.
void putf(const char* format, unsigned a, unsigned b = 0) {
    char buffer[64];
    snprintf(buffer, sizeof buffer, format, a, b);
    put(buffer);
}

// Indexed by the register number in a load or store word, in the numbering the executor uses: 5
// and 7 are the left and right operand of the derived function being built in PFUNCTION (6).
const char* const register_names[8] = {"???", "Larg", "Rarg", "Rslt", "???", "PFUNCTION->LPFUN", "PFUNCTION", "PFUNCTION->RPFUN"};

// The code's range decides the gloss: below 112 a glyph if the table has one, up to 255 a name,
// from 256 an idiom number. Token 298, for example, prints as "0x12A // idiom 2a".
void token_text(unsigned t) {
    putf("0x%02X", t);
    if (t < 112) {
        if (token_glyph_table[t]) {
            put(" // ");
            char16_t g[2] = {token_glyph_table[t], 0};
            put16(g);
        }
    } else if (t < 256) {
        put(" // ");
        // a system function by its code byte, with its ⎕
        put16(t <= TK_LAST_SYSFN ? system_name_text(239 - t, SYSNAME_FUNCTION) : token_name(t));
    } else {
        putf(" // idiom %02x", t - 256);
    }
}

void operand_text(uint32_t w) {
    unsigned k = bc_index(w);
    switch (bc_kind(w)) {
    case BK_SYM_ARRAY: case BK_SYM_FUNCTION: case BK_SYM_NILADIC: case BK_SYM_MONADIC_OP: case BK_SYM_DYADIC_OP:
        putf("sym[%d]", k);
        break;
    case BK_TOKEN: token_text(k); break;
    case BK_SLOT: putf("slot[%d]", k); break;
    case BK_LST: putf("lst[%d]", k); break;
    case BK_PARENT: put("##"); break;
    case BK_ROOT: put("#"); break;
    case BK_NAMEDCONST: putf("namedconst[%d]", k); break;
    case BK_OPERAND: putf("operand[%d]", k); break;
    case BK_RAWLST: putf("rawlst[%d]", k); break;
    case BK_RAWSYM: putf("rawsym[%d]", k); break;
    case BK_MEMBER: putf("member of sym[%d]", k); break;
    // Registers land here, as does a kind without a case; the mask keeps the index inside the
    // eight names.
    default: put(register_names[k & 7]); break;
    }
}

void op_name(uint32_t w) { put(bc_opcode_name(bc_op(w))); }

// Decodes a word from its own bits alone, without looking at its neighbours, so the argument and
// token-offset words that belong to an instruction appear as dump lines of their own.
void word_text(uint32_t w) {
    switch (bc_op(w)) {
    case BC_HDR_SYSVARS:
        put("// localised system variables:");
        if (!(w >> 5)) put(" none");
        // Bit 5 + id stands for system variable id, and 27 ids fill the 32-bit word exactly. If w
        // >> 5 is 5 (binary 101), ids 0 and 2 are listed.
        for (unsigned id = 0; id < 27; id++)
            if ((w >> (5 + id)) & 1) {
                put(" ");
                put16(system_name_text(id, SYSNAME_VARIABLE));
            }
        break;
    case BC_HDR_SLOTS: putf("// %d slots", bc_number(w)); break;
    case BC_HDR_USLOTS: putf("// %d uslots", bc_number(w)); break;
    case BC_RET: op_name(w); if (w & 32) put(" shy"); break;
    case BC_EVAL:
        op_name(w);
        if (w & 64) put("niladic");
        // A zero number means the function to apply is the one already in PFUNCTION, so there is
        // no token to show.
        if (bc_number(w)) {
            put(" ");
            token_text(bc_number(w));
        }
        break;
    case BC_LOAD:
        // Register 0 is no destination: the executor fetches the value and releases it at once,
        // hence "rel". Otherwise the destination is written first, and "cpy" leaves the source its
        // value while "mov" takes it away.
        if (!bc_sub(w)) {
            put("rel ");
            operand_text(w);
            break;
        }
        put(bc_copy(w) ? "cpy " : "mov ");
        put(register_names[bc_sub(w)]);
        put(", ");
        operand_text(w);
        break;
    // The mirror of a load: here the operand is the destination and the register the source, so
    // the two change places.
    case BC_STORE:
        put(bc_copy(w) ? "cpy " : "mov ");
        operand_text(w);
        put(", ");
        put(register_names[bc_sub(w)]);
        break;
    case BC_DERV: op_name(w); if (bc_number(w)) { put(" "); token_text(bc_number(w)); } break;
    case BC_STRAND: op_name(w); break;
    // Bits 8 to 19 hold the item's index, counted from 0, and bits 20 up the number of items
    // expected. "1, 3" is the second item of three.
    case BC_VELT: op_name(w); putf(" %u, %u", (w >> 8) & 0xFFF, w >> 20); break;
    case BC_QUADCONS:
        op_name(w);
        putf(" %u // ", bc_number(w));
        put16(system_name_text(bc_number(w), SYSNAME_NILADIC));
        break;
    case BC_QUADVAR:
    case BC_SETQUADVAR:
        op_name(w);
        putf(" %u // ", bc_number(w));
        put16(system_name_text(bc_number(w), SYSNAME_VARIABLE));
        break;
    // Jump targets are word indexes, printed in the same four-digit hex as the labels at the left
    // of the dump, so a target can be looked up directly. For BC_TOKOFF the number is a token's
    // byte position in the function body.
    case BC_OPTOS: case BC_JUMPFALSE: case BC_JUMPTRUE: case BC_TAILRECURSE: case BC_TOKOFF: case BC_JUMP: case BC_BRANCH:
    case BC_TARGET:
        op_name(w);
        putf(" %04X", bc_number(w));
        break;
    case BC_BRACKETINDEX: op_name(w); if (w & 32) put(" leftval"); break;
    case BC_ARGUMENT:
        put(bc_copy(w) ? "cpy " : "mov ");
        op_name(w);
        put(", ");
        operand_text(w);
        if (w & 32) put(" // (primitive)");
        break;
    case BC_DEFINED: if (w & 32) put("un"); op_name(w); break;
    case BC_FORIN: op_name(w); if (w & 32) put("each"); putf(" uslot[%u, %u]", bc_index(w), bc_index(w) + 1); break;
    case BC_FORCOND: case BC_FORVELT: op_name(w); putf(" uslot[%u, %u]", bc_index(w), bc_index(w) + 1); break;
    case BC_ERROR: op_name(w); putf(" %u", bc_number(w)); break;
    case BC_WRAP:
        // the steps of a selective assignment ride on the wrap word
        op_name(w);
        // Opening packs the name index in the low 12 bits and the slot above them: 0x3005 is
        // name[5], slot[3]. Applying packs the slot in the low 8 bits instead: 0x0203 is select 2,
        // slot[3].
        if (bc_sub(w) == BC_SEL_OPEN) putf(" selective name[%u], slot[%u]", bc_number(w) & 0xFFF, bc_number(w) >> 12);
        else if (bc_sub(w) == BC_SEL_APPLY) putf(" select %u, slot[%u]", bc_number(w) >> 8, bc_number(w) & 0xFF);
        else if (bc_sub(w) == BC_SEL_CLOSE) putf(" close slot[%u]", bc_number(w));
        else putf(" %u", bc_number(w));
        break;
    case BC_UNWRAP:
        op_name(w);
        // The number 1 is plain ← and is shown bare, 0 is the modified assignment whose function
        // PFUNCTION holds, and a greater one is an idiom's token, shown relative to the idiom
        // base.
        if (bc_number(w) > 1) putf(" idiom %x", bc_number(w) - TK_IDIOM_BASE);
        else if (!bc_number(w)) put(" PFUNCTION");
        break;
    case BC_WALK: op_name(w); break;
    case BC_DFNLINE: putf(bc_sub(w) & 1 ? "trace step %04X" : "line checks %04X", bc_number(w)); break;
    default: put("???"); break;
    }
}

// ---- names ----

// The function the name in `text` (char16, n units) stands for in the current
// namespace, or nullptr.
pocket* named_function(const char16_t* text, uint64_t n) {
    while (n && text[n - 1] == u' ') n--;
    while (n && text[0] == u' ') {
        text++;
        n--;
    }
    // A name that is empty or all blanks stands for no function and is not looked up.
    if (!n) return nullptr;
    pocket* node = lookup_trimmed_name(text, n);
    if (!node || (sn_class(node) != NC_FUNCTION && sn_class(node) != NC_OPERATOR)) return nullptr;
    word v = sn_value(node);
    // a monadic dfn operator's name holds it in a bare derived function
    if (is_token_pocket(v) && is_dfn_pocket(tp_word(v, TP_CODE)) && !tp_word(v, TP_LEFT) && !tp_word(v, TP_RIGHT))
        v = tp_word(v, TP_CODE);
    // A name of function class can also hold a primitive's token or a derived function. These have
    // no body to compile, so they count as no function. The pocket returned is not counted; the
    // caller takes its own reference.
    if (!is_pocket_word(v) || (!is_function_record(as_pocket(v)) && !is_dfn_pocket(v))) return nullptr;
    return as_pocket(v);
}

// Callback for the walk over the heap, which offers it each pocket. A traditional function is
// passed on only if it holds a compiled form, a dfn in any case.
void discard_every(pocket* p, void*) {
    if ((is_function_record(p) && is_pocket_word(pword(p, FR_BYTECODE))) || is_dfn_pocket(as_word(p))) bc_discard(p);
}

// Expects an array that simple_chars accepted: the default case reads 32-bit elements and would
// misread a numeric type.
uint32_t char_at(pocket* a, uint64_t i) {
    const void* d = pocket_data(a);
    switch (pocket_type(a)) {
    case ET_CHAR8: case ET_WCHAR8: return static_cast<const uint8_t*>(d)[i];
    case ET_WCHAR16: return static_cast<const uint16_t*>(d)[i];
    default: return static_cast<const uint32_t*>(d)[i];
    }
}
// An empty simple array passes whatever its type, so a numeric empty vector is accepted as well;
// there is no element for char_at to misread.
bool simple_chars(pocket* a) {
    if (pocket_kind_of(a) != KIND_SIMPLE_ARRAY) return false;
    unsigned t = pocket_type(a);
    return t == ET_CHAR8 || (t >= ET_WCHAR8 && t <= ET_WCHAR32) || pocket_element_count(a) == 0;
}

// The name source of operation 2: ⎕NC and ⎕AT, or a namespace's functions.
int name_source = 1;

// One operation on one function; its result into Rslt (nothing for 3).
void operate(int op, pocket* fn, const char16_t* name, uint64_t n) {
    // Rslt starts empty for every operation, so after the compilation a pocket in it can only be
    // the diagnostics bc_compile left.
    release_register(Rslt);
    switch (op) {
    case 1: Rslt.pocket = as_word(add_ref(fn && bc_compiled_form(fn) ? shared_one() : shared_zero())); return;
    case 2:
        if (fn) {
            bc_compile(fn, 1, name_source);
            if (is_pocket_word(Rslt.pocket)) return;
        }
        {
            // A name without a function, or a compilation that left nothing in Rslt, answers with
            // a matrix of 0 rows and 4 columns.
            pocket* m = pocket_alloc_matrix(ET_NESTED, 0, 4);
            Rslt.pocket = as_word(m);
        }
        return;
    case 3: if (fn) bc_discard(fn); return;
    default: {
        if (!fn || !bc_compiled_form(fn)) {
            Rslt.pocket = as_word(add_ref(shared_empty_char()));
            return;
        }
        // Static because it takes 2 MiB (2 to the 20th units of 2 bytes), too much for a stack
        // frame. Each dump overwrites the one before.
        static char16_t buffer[DUMP_MAX];
        dump_text = buffer;
        dump_length = 0;
        put("Dump of bytecode for ");
        for (uint64_t i = 0; i < n && i < 255; i++) {
            char16_t c[2] = {name[i], 0};
            put16(c);
        }
        put(":\n");
        pocket* bc = bc_compiled_form(fn);
        // A raw pointer into the heap, which an allocation may move. The result pocket is
        // therefore made only after the last word has been read.
        const uint32_t* w = static_cast<const uint32_t*>(pocket_data(bc));
        uint64_t count = pocket_element_count(bc);
        putf("  %04X: %08X ", 0, w[0]);
        putf("// version %d", w[0]);
        // a dfn operator's form may hold a second unit, for its own frame
        uint64_t second = is_dfn_pocket(as_word(fn)) && !(bc_sub(w[3]) & 1) ? bc_number(w[3]) : 0;
        for (uint64_t i = 1; i < count; i++) {
            put("\n");
            putf("  %04X: %08X ", unsigned(i), w[i]);
            // Word 0 was printed before the loop, so second = 0 never matches and serves as "no
            // second unit". Where there is one, its first word is a version number too and must
            // not be decoded as an instruction.
            if (i == second) putf("// version %d", w[i]);
            else word_text(w[i]);
        }
        // lines are shown as the session shows them: ⎕AVU's atomic vector
        // index 3, a carriage return
        for (size_t i = 0; i < dump_length; i++)
            if (buffer[i] == u'\n') buffer[i] = 13;
        pocket* v = pocket_alloc(ET_WCHAR16, 1, dump_length);
        memcpy(pocket_data(v), buffer, dump_length * sizeof(char16_t));
        Rslt.pocket = as_word(v);
        return;
    }
    }
}

// Takes an array of any rank with exactly one element. A non-array is a DOMAIN error and another
// count a LENGTH error.
int32_t single_int(word v) {
    if (!is_pocket_word(v) || !pocket_is_array(as_pocket(v))) signal_error(ERR_DOMAIN, 0, 0, "optimise_ibeam", __LINE__);
    if (pocket_element_count(as_pocket(v)) != 1) signal_error(ERR_LENGTH, 0, 0, "optimise_ibeam", __LINE__);
    return ibeam_scalar_int(v, 0);
}

}  // namespace

// The left argument chooses the operation: none or 0 sets the compile mode from Rarg, 1 to 4 act
// on the names in Rarg, and a namespace compiles them with itself as the name source. The answer
// is left in Rslt.
void compiler_ibeam() {
    int op = 0;
    bool space = false;
    if (is_pocket_word(Larg.pocket)) {
        pocket* l = as_pocket(Larg.pocket);
        if (is_namespace_ref(l) || is_namespace_pocket(l)) {
            space = true;
        } else {
            if (pocket_is_array(l) && pocket_element_count(l) != 1) signal_error(ERR_LENGTH, 0, 0, "optimise_ibeam", __LINE__);
            op = single_int(Larg.pocket);
            if (op < 0 || op > 4) signal_error(ERR_DOMAIN, 0, 0, "optimise_ibeam", __LINE__);
        }
    }
    if (!op && !space) {
        int32_t mode = single_int(Rarg.pocket);
        if (mode < 0 || mode > 7) signal_error(ERR_DOMAIN, 0, 0, "optimise_ibeam", __LINE__);
        // Read before the new mode is set, because the answer is the mode that was in force until
        // now.
        unsigned previous = compile_mode();
        set_compile_mode(unsigned(mode));
        release_register(Rslt);
        Rslt.pocket = as_word(scalar_int_array(int32_t(previous)));
        return;
    }
    if (space) op = 2;
    if (!is_pocket_word(Rarg.pocket) || !pocket_is_array(as_pocket(Rarg.pocket)))
        signal_error(ERR_DOMAIN, 0, 0, "optimise_ibeam", __LINE__);
    pocket* r = as_pocket(Rarg.pocket);
    unsigned rank = pocket_rank(r);
    if (rank > 2) signal_error(ERR_RANK, 0, 0, "optimise_ibeam", __LINE__);
    // the names as rows of text (a nested vector of names is read as its mix)
    temps_node hold;
    // Keeps the names alive while operate runs, since a compilation may reuse Rarg. The loop below
    // reads them through this node.
    temps_push(&hold, add_ref(r));
    uint64_t rows, cols;
    bool nested = pocket_kind_of(r) == KIND_NESTED_ARRAY;
    if (nested) {
        if (rank > 1) signal_error(ERR_RANK, 0, 0, "optimise_ibeam", __LINE__);
        rows = rank ? pocket_shape(r)[0] : 1;
        cols = 0;
        for (uint64_t i = 0; i < rows; i++) {
            word e = static_cast<word*>(pocket_data(r))[i];
            if (!is_pocket_word(e) || !simple_chars(as_pocket(e)) || pocket_rank(as_pocket(e)) > 1)
                signal_error(ERR_DOMAIN, 0, 0, "optimise_ibeam", __LINE__);
            uint64_t n = pocket_element_count(as_pocket(e));
            if (n > cols) cols = n;
        }
    } else {
        if (!simple_chars(r)) signal_error(ERR_DOMAIN, 0, 0, "optimise_ibeam", __LINE__);
        rows = rank == 2 ? pocket_shape(r)[0] : 1;
        // A scalar is a one-letter name, a vector one name, a matrix one name per row. With shape
        // 3 8 the third name starts at element 2 × 8 = 16.
        cols = rank == 0 ? 1 : pocket_shape(r)[rank - 1];
    }
    // Discarding with a simple empty scalar-or-vector argument means every function in the heap.
    // An empty matrix or an empty nested vector does not come here: it names no functions, and
    // nothing is discarded.
    if (op == 3 && !nested && rank < 2 && pocket_element_count(r) == 0) {
        heap_for_each_pocket(discard_every, nullptr);
        temps_pop(&hold);
        release_slot(&hold.pocket);
        release_register(Rslt);
        Rslt.pocket = as_word(add_ref(shared_zero()));
        return;
    }
    // One name given as simple text or as an enclosed scalar gets its result bare. A matrix or a
    // nested vector gets a vector of results, even for a single name.
    bool single = !nested ? rank < 2 : rank == 0;
    temps_node results;
    temps_push(&results, nullptr);
    if (!single) {
        pocket* v = pocket_alloc(ET_NESTED, 1, rows);
        // Cleared at once because operate can allocate while later items are still unfilled; they
        // must read as zero, not as stray pointers.
        memset(pocket_data(v), 0, (rows ? rows : 1) * sizeof(word));
        results.pocket = as_word(v);
    }
    // the namespace answering for the names
    temps_node source;
    temps_push(&source, space ? add_ref(as_pocket(Larg.pocket)) : nullptr);
    static char16_t name[1024];
    for (uint64_t i = 0; i < rows; i++) {
        uint64_t n = 0;
        // Fetched again for each name, as the operation on the previous one may have moved the
        // heap.
        pocket* src = as_pocket(hold.pocket);
        if (nested) {
            pocket* e = as_pocket(static_cast<word*>(pocket_data(src))[i]);
            uint64_t m = pocket_element_count(e);
            // Stops at 1023 units, so a longer name is cut before the lookup.
            for (uint64_t j = 0; j < m && n < 1023; j++) name[n++] = char16_t(char_at(e, j));
        } else {
            for (uint64_t j = 0; j < cols && n < 1023; j++) name[n++] = char16_t(char_at(src, i * cols + j));
        }
        pocket* fn = named_function(name, n);
        while (n && name[n - 1] == u' ') n--;
        temps_node keep_fn;
        // Holds the function through the operation, which may run code that redefines or erases
        // its name.
        temps_push(&keep_fn, fn ? add_ref(fn) : nullptr);
        // set for each name: a 400⌶ run by the namespace's functions sets its own
        bc_source_space(&source);
        name_source = space ? BC_SOURCE_SPACE : 1;
        operate(op, fn, name, n);
        temps_pop(&keep_fn);
        release_slot(&keep_fn.pocket);
        if (!single && op != 3) {
            // The count moves from Rslt into the vector. Rslt is zeroed next, or the following
            // name's release would free an item the vector still points to.
            static_cast<word*>(pocket_data(as_pocket(results.pocket)))[i] = Rslt.pocket;
            Rslt.pocket = 0;
        }
    }
    if (op == 3) {
        release_register(Rslt);
        Rslt.pocket = as_word(add_ref(shared_zero()));
    } else if (single) {
        // the one result operate left is the answer
    } else if (rows == 0) {
        release_register(Rslt);
        Rslt.pocket = as_word(add_ref(shared_empty_numeric()));
    } else {
        release_register(Rslt);
        Rslt.pocket = results.pocket;
        // Ownership has passed to Rslt; without this the release_slot below would give the answer
        // away.
        results.pocket = 0;
        // The items of operation 1 are all scalar 0s and 1s, unlike the matrices and texts of the
        // other operations.
        if (op == 1) squeeze_array(as_pocket(Rslt.pocket));
    }
    // The nodes form a stack, so they are popped in the reverse of the order they were pushed,
    // each before its pocket is released.
    temps_pop(&source);
    release_slot(&source.pocket);
    temps_pop(&results);
    release_slot(&results.pocket);
    temps_pop(&hold);
    release_slot(&hold.pocket);
}


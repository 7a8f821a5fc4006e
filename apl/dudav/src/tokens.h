// Token codes: the number of every primitive, syntax token and system function.
// Codes below 112 are written as one byte in a token stream; 112-222 are the
// system functions; 240-255 system operators; 256 up idiom records; a function
// register value of 512 or more is a function pocket, not a code.
#pragma once
#include <cstdint>

enum token_code : unsigned {
    TK_NONE = 0,
    TK_ROLL_SCALAR = 1,     // the scalar-function code of roll
    TK_PLUS = 2, TK_MINUS = 3, TK_TIMES = 4, TK_DIVIDE = 5,
    TK_UPSTILE = 6, TK_DOWNSTILE = 7, TK_STAR = 8, TK_LOG = 9,
    TK_STILE = 10, TK_BANG = 11, TK_CIRCLE = 12,
    TK_COMMENT = 13,
    TK_TILDE = 14, TK_OR = 15, TK_AND = 16, TK_NOR = 17, TK_NAND = 18,
    TK_LESS = 19, TK_LESS_EQ = 20, TK_EQUAL = 21, TK_GREAT_EQ = 22, TK_GREATER = 23, TK_NOT_EQUAL = 24,
    TK_OOATT_MORVANE = 25, TK_SCRIPT_ARG = 26, TK_IDIOM = 27, TK_NDOT = 28, TK_NICS = 29,
    TK_MATCH = 30, TK_NOT_MATCH = 31, TK_RHO = 32, TK_COMMA = 33, TK_COMMA_BAR = 34,
    TK_IOTA = 35, TK_UP_ARROW = 36, TK_DOWN_ARROW = 37, TK_QUERY = 38,
    TK_DOWN_GRADE = 39, TK_UP_GRADE = 40, TK_TRANSPOSE = 41,
    TK_CIRCLE_STILE = 42, TK_CIRCLE_BAR = 43, TK_EPSILON = 44,
    TK_DECODE = 45, TK_ENCODE = 46, TK_EXECUTE = 47, TK_FORMAT = 48, TK_DOMINO = 49,
    TK_LEFT_SHOE = 50, TK_RIGHT_SHOE = 51, TK_DOWN_SHOE = 52, TK_UP_SHOE = 53,
    TK_EPSILON_UNDERBAR = 54, TK_SQUAD = 55, TK_JOT = 56,
    TK_RIGHT_ARROW = 57, TK_LEFT_ARROW = 58,
    TK_QUAD = 59, TK_QUOTE_QUAD = 60,
    TK_SYSFN = 61, TK_SYSVAR = 62, TK_SYSNILADIC = 63,
    TK_SLASH = 64, TK_SLASH_BAR = 65, TK_SLOPE = 66, TK_SLOPE_BAR = 67,
    TK_DOT = 68, TK_NSREF = 69, TK_NSXREF = 70, TK_EACH = 71, TK_POWER_OP = 72,
    TK_AMPERSAND = 73, TK_COMMUTE = 74, TK_IBEAM = 75, TK_METATOKEN = 76,
    TK_PARENT_SPACE = 77, TK_ROOT_SPACE = 78, TK_ICS = 79,
    TK_SCALAR_MORVANE = 80, TK_ERR_UNI = 81,
    TK_LEFT_TACK = 82, TK_RIGHT_TACK = 83,
    TK_VARIANT = 84, TK_RANK = 85,
    TK_CONSTANT = 86,       // numeric constant of two or more numbers
    TK_PRIMCONST = 87,      // one number, or one character literal
    TK_VECTOR_MORVANE = 88,
    TK_KEY = 89,            // ⌸ in the token stream
    TK_VECTOR_SINT = 90, TK_VECTOR_INTG = 91, TK_VECTOR_LONG = 92, TK_VECTOR_DOUB = 93,
    TK_WHITE = 94, TK_LONG = 95,
    TK_LEFT_PAREN = 96, TK_RIGHT_PAREN = 97, TK_AXIS = 98, TK_RIGHT_BRACKET = 99,
    TK_SEMICOLON = 100, TK_LAMP_MORVANE = 101, TK_DIAMOND = 102, TK_EOL = 103,
    TK_NOP = 104, TK_ERR_MORVANE = 105, TK_COLON = 106, TK_ZILDE = 107,
    TK_LEFT_BRACE = 108, TK_RIGHT_BRACE = 109, TK_DEL = 110, TK_KEYWORD = 111,
    TK_FIRST_NAME = 112,    // token bytes 112-255 are names (index + 112)
    TK_FIRST_SYSFN = 112,   // system-function codes 112-222
    TK_LAST_SYSFN = 222,
    TK_HANDLER_CODES = 223, // entries of each handler table
    TK_SYSOP_BASE = 240,    // 240 + byte after the nsref token
    TK_QUAD_R = 249, TK_QUAD_S = 250, TK_VARIANT_OP = 252,
    TK_IDIOM_BASE = 256,
    TK_FUNCTION_POCKET = 512,  // function-register values from here up are pockets
};

// Handlers take no arguments: they read Larg, Rarg and PFUNCTION and leave Rslt.
using token_handler = void (*)();
extern token_handler monadic_handler_table[TK_HANDLER_CODES];
extern token_handler dyadic_handler_table[TK_HANDLER_CODES];

// The diagnostic message catalogue: thirty categories of message formats and
// the id map that numbers them consecutively, category by category.
#include "dmx.h"
#include "heap.h"
#include "pocket.h"
#include "root.h"

// Texts are formats for the signal's extra arguments (%ls 16-bit text, %d %i
// %lu numbers, %x hexadecimal); a text without a conversion stands as it is.
// 0
static const char16_t* const category_0[] = {
    u"",
};
// 1 General
static const char16_t* const category_1[] = {
    u"Divide by zero",  // 1
    u"Invalid use of variant%ls",  // 2
    u"Out of memory",  // 3
    u"%ls not supported on this platform",  // 4
    u"Invalid I-Beam function selection",  // 5
    u"Can't change nameclass on assignment",  // 6
    u"Invalid modified assignment, or an attempt was made to change nameclass on assignment",  // 7
    u"Invalid seed value",  // 8
    u"Invalid error number for signal",  // 9
    u"Unexpected name in signalled ⎕DMX specification",  // 10
    u"Duplicate name in signalled ⎕DMX specification",  // 11
    u"Unexpected value in signalled ⎕DMX specification",  // 12
    u"Incorrect ⎕DMX specification format",  // 13
    u"Cannot provide nested right argument and a left argument",  // 14
    u"A signalled message must be a character vector or scalar",  // 15
    u"The selected random number generator is not implemented on this platform",  // 16
    u"Roll right argument must consist of non-negative integer(s)",  // 17
    u"Deal left argument must be non-negative",  // 18
    u"Deal right argument must be greater than or equal to the left argument",  // 19
    u"The selected random number generator does not produce a sufficient range of values",  // 20
    u"Invalid random number generator selected",  // 21
    u"No result was provided when the context expected one",  // 22
    u"The function requires a left argument",  // 23
    u"The function does not take a left argument",  // 24
    u"Invalid use of variant: bad option value",  // 25
    u"An error occurred creating the ⎕DMX information",  // 26
    u"Deal right argument must be non-negative",  // 27
    u"Cannot :Hold within high priority callback",  // 28
    u"Cannot TSYNC within high priority callback",  // 29
    u"Cannot fork with more than one APL thread",  // 30
    u"Unable to format result",  // 31
    u"Argument must be single",  // 32
    u"Argument must be positive",  // 33
    u"Argument must be a symbol name",  // 34
    u"External function no longer exists",  // 35
    u"Unicode character ⎕UCS %lu has no equivalent in Morvane (not in ⎕AVU)",  // 36
    u"%ls",  // 37
    u"%ls is not a function",  // 38
    u"Repeated axis",  // 39
    u"Function tree too deep or contains cycle",  // 40
    u"Invalid left argument",  // 41
    u"Invalid right argument",  // 42
    u"Invalid axis",  // 43
    u"Missing right argument",  // 44
    u"Invalid date/time",  // 45
    u"Rank of resultant array would exceed maximum permitted",  // 46
    u"Execute did not return a result",  // 47
    u"Argument must be non-empty",  // 48
    u"Left argument must be non-empty",  // 49
    u"Right argument must be non-empty",  // 50
    u"The CPU does not have the required SSE instructions",  // 51
    u"It must be that either the left and right frames match or one of them has length 0",  // 52
    u"File name is too long",  // 53
    u"Use of Interface is inappropriate",  // 54
    u"Use of Instance is inappropriate",  // 55
    u"Use of ⎕SE is inappropriate",  // 56
    u"Use of # is inappropriate",  // 57
    u"Use of ⎕DM is inappropriate",  // 58
    u"Argument type only supported for Morvane versions",  // 59
    u"I-Beam function %d has been withdrawn",  // 60
    u"I-Beam function %d is not supported by this interpreter",  // 61
    u"Operation cannot be completed with an \"external\" call on the stack",  // 62
    u"Command interpreter failed to start",  // 63
    u"Output truncated: line too long",  // 64
    u"Command interpreter failed to execute command",  // 65
    u"Command interpreter returned failure code %d",  // 66
    u"⎕RL indexed and selective assignment is not permitted",  // 67
    u"Invalid UTF-8 sequence",  // 68
    u"The program could not be created",  // 69
    u"",
};
// 2 Gui
static const char16_t* const category_2[] = {
    u"%ls%ls",  // 70
    u"There was an error processing the property at position %i of the right argument",  // 71
    u"Font specifier must be a character scalar or vector or an object reference",  // 72
    u"RTFText must be a vector of 8 bit characters",  // 73
    u"⎕DQ can only process objects created on the same thread",  // 74
    u"Invalid property name: %ls",  // 75
    u"Invalid argument passed at position %i: character array expected",  // 76
    u"Invalid argument passed at position %i: numeric value or ICON object expected",  // 77
    u"This object cannot be saved to this type of file",  // 78
    u"This property cannot be set on this type of object",  // 79
    u"The object name is too long",  // 80
    u"",
};
// 3 Numeric conversion
static const char16_t* const category_3[] = {
    u"Invalid value",  // 81
    u"Value out of range",  // 82
    u"The specified array is too large for this operation",  // 83
    u"32-bit interpreter limit",  // 84
    u"Numeric value required",  // 85
    u"Character value required",  // 86
    u"Ref not allowed here",  // 87
    u"Boolean result required from guard or control structure expression",  // 88
    u"Boolean singleton value required",  // 89
    u"Invalid floating point number (NaN?) encountered",  // 90
    u"",
};
// 4 Internal
static const char16_t* const category_4[] = {
    u"\"%ls\" is false",  // 91
    u"Impossible conversion criteria",  // 92
    u"Arithmetic overflow",  // 93
    u"Display encountered an unexpected element type within an array",  // 94
    u"%ls",  // 95
    u"",
};
// 5 .NET interface
static const char16_t* const category_5[] = {
    u"Only IDispatch can be obtained from a .NET object",  // 96
    u"A .NET exception has occurred. Check ⎕EXCEPTION for details",  // 97
    u"The .NET framework does not provide a function for this operation",  // 98
    u"There are no constructors available for the specified type",  // 99
    u"Can't fork with active bridge",  // 100
    u"Array must be a namespace reference or nested array",  // 101
    u"",
};
// 6 Object oriented programming
static const char16_t* const category_6[] = {
    u"Access error: %ls",  // 102
    u"There were errors processing the script",  // 103
    u"",
};
// 7 Core to rirorez conversion
static const char16_t* const category_7[] = {
    u"Invalid workspace address in core",  // 104
    u"Workspace structure in core has wrong length",  // 105
    u"Conversion of 64 bit core using 32 bit APL not supported",  // 106
    u"Problem with left argument",  // 107
    u"Problem with right argument",  // 108
    u"Core file is empty",  // 109
    u"Not enough address space to map core file",  // 110
    u"Not a proper core file",  // 111
    u"Core does not contain Tavrel's own address block",  // 112
    u"Cannot extract workspace information",  // 113
    u"Failed to completely write the new rirorez",  // 114
    u"Operation not allowed in post-mortem mode",  // 115
    u"",
};
// 8 XML conversion
static const char16_t* const category_8[] = {
    u"Invalid left argument%ls",  // 116
    u"Invalid right argument%ls",  // 117
    u"Array has invalid number of columns%ls",  // 118
    u"Unterminated comment%ls",  // 119
    u"Unterminated <![CDATA[%ls",  // 120
    u"Too many levels of nesting%ls",  // 121
    u"Invalid character%ls",  // 122
    u"Unterminated markup%ls",  // 123
    u"Unterminated processing instruction%ls",  // 124
    u"Invalid '--' in comment%ls",  // 125
    u"'>' expected%ls",  // 126
    u"Attribute, '>' or '/>' expected%ls",  // 127
    u"Invalid ']]>'%ls",  // 128
    u"Invalid entity reference%ls",  // 129
    u"Unterminated character reference%ls",  // 130
    u"Invalid character reference%ls",  // 131
    u"Invalid character from character reference%ls",  // 132
    u"Tag mismatch%ls",  // 133
    u"Tag imbalance%ls",  // 134
    u"'=' expected%ls",  // 135
    u"Quote expected at start of attribute value%ls",  // 136
    u"Unterminated attribute value%ls",  // 137
    u"'<' not allowed in attribute value%ls",  // 138
    u"Numeric value expected in level column%ls",  // 139
    u"Level must be a non-negative value%ls",  // 140
    u"Outer level must be 0%ls",  // 141
    u"Level increment must be no greater than 1%ls",  // 142
    u"Character vector expected in tag column%ls",  // 143
    u"Invalid attribute array%ls",  // 144
    u"Attribute list should have two columns%ls",  // 145
    u"Attribute list but no tag%ls",  // 146
    u"Character vector expected for attribute name%ls",  // 147
    u"Zero-length attribute name%ls",  // 148
    u"Invalid attribute name%ls",  // 149
    u"Numeric scalar or character vector expected for attribute value%ls",  // 150
    u"Invalid xml:space attribute value%ls",  // 151
    u"Numeric scalar or character vector expected in data column%ls",  // 152
    u"Invalid character in data%ls",  // 153
    u"Numeric value expected in type column%ls",  // 154
    u"Invalid tag name%ls",  // 155
    u"Invalid character in attribute value%ls",  // 156
    u"Orphaned data%ls",  // 157
    u"Invalid option name%ls",  // 158
    u"Invalid option value%ls",  // 159
    u"",
};
// 9 Search Replace
static const char16_t* const category_9[] = {
    u"Invalid escape sequence in transformation string",  // 160
    u"Regular expression %d (indexed from 0), offset %d: %ls",  // 161
    u"Regular expression optimisation: %ls",  // 162
    u"Option '%ls': invalid value",  // 163
    u"Option '%ls': only allowed with search",  // 164
    u"Option '%ls': only allowed with replace",  // 165
    u"Option '%ls': not allowed in line mode",  // 166
    u"Internal error %d",  // 167
    u"'%ls': invalid subpattern name",  // 168
    u"Text too long",  // 169
    u"Input stream not tied",  // 170
    u"Output stream not tied",  // 171
    u"Input stream error",  // 172
    u"Output array cannot be written to a stream",  // 173
    u"Invalid regular expression format",  // 174
    u"Invalid transformation format",  // 175
    u"Invalid output destination",  // 176
    u"Invalid input source",  // 177
    u"Execution cannot resume because the version of the PCRE library has changed",  // 178
    u"Unicode to UTF-8 translation error",  // 179
    u"UTF-8 to Unicode translation error",  // 180
    u"Output stream translation error",  // 181
    u"Non-Unicode interpreter: invalid character \\x{%x} in result",  // 182
    u"Unterminated sequence in transformation string",  // 183
    u"Subpattern reference out of range in transformation string",  // 184
    u"Invalid numeric in transformation string",  // 185
    u"Name expected between '<' and '>' in transformation string",  // 186
    u"Invalid subpattern name in transformation string",  // 187
    u"Invalid character in input stream",  // 188
    u"Too many regular expressions",  // 189
    u"Too many blocks",  // 190
    u"Too many subpatterns",  // 191
    u"Transformation function should return a value",  // 192
    u"Transformation function should return a character vector",  // 193
    u"Cannot optimise: %ls",  // 194
    u"Invalid option value",  // 195
    u"Invalid hexadecimal codepoint",  // 196
    u"Invalid pattern: %ls",  // 197
    u"",
};
// 10 Component file system
static const char16_t* const category_10[] = {
    u"Tie number not in use",  // 198
    u"Tie number in use",  // 199
    u"Invalid tie number",  // 200
    u"File already tied",  // 201
    u"Too many tied files",  // 202
    u"File must be exclusively tied",  // 203
    u"File opened read-only",  // 204
    u"File opened read-only because of the file architecture",  // 205
    u"File exists",  // 206
    u"Unable to create file",  // 207
    u"Unable to open file",  // 208
    u"Not a component file (bad magic number)",  // 209
    u"Not a component file (too short)",  // 210
    u"Unsupported archaic file architecture",  // 211
    u"Incompatible file architecture",  // 212
    u"Incompatible journal detected",  // 213
    u"Damaged free tree",  // 214
    u"Damaged component tree",  // 215
    u"FCHK was previously unable to recover this component",  // 216
    u"Incorrect passnumber",  // 217
    u"Prohibited by access matrix",  // 218
    u"Unable to read file status",  // 219
    u"Unable to read file header",  // 220
    u"Unable to read expected data",  // 221
    u"Unable to read free tree",  // 222
    u"Component contains an array which was created by a later version of the interpreter and is unsafe to read",  // 223
    u"Invalid length in component header",  // 224
    u"Write access required for exclusive tie",  // 225
    u"Write access required - journal present",  // 226
    u"Write access required - file needs to be converted",  // 227
    u"File must be exclusively tied to adjust file header structure",  // 228
    u"Unable to write component data",  // 229
    u"File size limit reached",  // 230
    u"Unable to free space within file",  // 231
    u"Unable to free an index block",  // 232
    u"Insufficient space in file",  // 233
    u"Unable to delete file",  // 234
    u"Cannot exceed maximum component number",  // 235
    u"Unable to rename file",  // 236
    u"Unable to read one or more components whilst adding checksums",  // 237
    u"Unable to write journal",  // 238
    u"Unable to manipulate file descriptor",  // 239
    u"Unable to lock file",  // 240
    u"Unable to seek in file",  // 241
    u"Unable to checksum - invalid block length",  // 242
    u"Invalid left argument",  // 243
    u"Invalid right argument",  // 244
    u"Invalid filename",  // 245
    u"Invalid component number",  // 246
    u"No such component",  // 247
    u"Too few components in file",  // 248
    u"File name mismatch",  // 249
    u"Invalid passnumber",  // 250
    u"The 'concurrent' option may only be used for validation",  // 251
    u"File not checksummed",  // 252
    u"Invalid file size",  // 253
    u"Option invalid with small span files",  // 254
    u"Component too big for a small span file",  // 255
    u"One or more components would become too big for a small span file",  // 256
    u"Duplicated option",  // 257
    u"Invalid option",  // 258
    u"Invalid option value",  // 259
    u"Invalid journaling level",  // 260
    u"Selected journaling level requires checksumming",  // 261
    u"Invalid checksumming level",  // 262
    u"File too big",  // 263
    u"File name buffer overflow",  // 264
    u"Unable to compact file",  // 265
    u"Component checksum mismatch",  // 266
    u"User number override active: no access to other user's files",  // 267
    u"Invalid access matrix specification",  // 268
    u"File is read only due to an architectural conflict but write access is required for exclusive access",  // 269
    u"A name in the directory is too long",  // 270
    u"A name in the directory contains an invalid character",  // 271
    u"A name in the directory contains a Unicode character - Morvane interpreter limitation",  // 272
    u"File error - invalid value in access matrix",  // 273
    u"Property name(s) or name/value pair(s) expected in left argument",  // 274
    u"Invalid property name",  // 275
    u"Invalid property value",  // 276
    u"Duplicated property setting",  // 277
    u"Filename and optional file size limit expected in left argument",  // 278
    u"Invalid tree number",  // 279
    u"Tie numbers or two-row matrix of tie numbers and passnumbers expected in right argument",  // 280
    u"Tie number and optional passnumber expected in right argument",  // 281
    u"Tie number and optional address size expected in right argument",  // 282
    u"Tie number, component number and optional passnumber expected in right argument",  // 283
    u"Tie number, component count and optional passnumber expected in right argument",  // 284
    u"Invalid span size",  // 285
    u"Invalid component count",  // 286
    u"Not a component file (nascent)",  // 287
    u"Component file does not support transactions",  // 288
    u"Operation disallowed whilst a transaction is taking place",  // 289
    u"Transactioning only supported in 64-bit, journaled and checksummed component files",  // 290
    u"No transaction ID is set",  // 291
    u"File still contains data from transaction %ls which should be removed by the server",  // 292
    u"File must be tied in 'Frozen' mode",  // 293
    u"Unsupported transaction type",  // 294
    u"This file must be converted to a large-span file or tied using the ReadOnly variant option",  // 295
    u"Invalid transaction level",  // 296
    u"Invalid compression level",  // 297
    u"File type does not allow compression to be set",  // 298
    u"Invalid file type whilst compression is set",  // 299
    u"External variables do not support namespaces",  // 300
    u"Component length miscalculation",  // 301
    u"",
};
// 11 Native files
static const char16_t* const category_11[] = {
    u"Invalid left argument",  // 302
    u"Invalid right argument",  // 303
    u"Invalid tie number",  // 304
    u"Unable to create file",  // 305
    u"Unable to delete file",  // 306
    u"File name mismatch",  // 307
    u"Unable to manipulate file descriptor",  // 308
    u"File already tied",  // 309
    u"Unable to read file status",  // 310
    u"Unable to lock file",  // 311
    u"Tie number not in use",  // 312
    u"Unable to open file",  // 313
    u"Unable to read expected data",  // 314
    u"Unable to seek in file",  // 315
    u"Tie number in use",  // 316
    u"Too many tied files",  // 317
    u"Unable to truncate file",  // 318
    u"Unable to write to file",  // 319
    u"Invalid element count",  // 320
    u"Invalid file offset",  // 321
    u"Invalid length",  // 322
    u"Invalid conversion code",  // 323
    u"Invalid mode",  // 324
    u"Invalid lock type",  // 325
    u"Invalid timeout",  // 326
    u"The total number of bits in the right argument is not an exact multiple of the number of bits in the type given in the left argument",  // 327
    u"Left argument should be a character array",  // 328
    u"Invalid left argument: three elements only allowed with Morvane Edition",  // 329
    u"Invalid left argument: 163 82 expected in the second and third elements",  // 330
    u"Translate vector should have 256 elements",  // 331
    u"Translate vector element value out of range",  // 332
    u"Missing left argument",  // 333
    u"Name too long",  // 334
    u"Left argument array could not be converted to the requested type",  // 335
    u"Array too large",  // 336
    u"Missing filename",  // 337
    u"Invalid directory name",  // 338
    u"Invalid file or directory name",  // 339
    u"Unable to delete directory",  // 340
    u"Directory exists",  // 341
    u"Unable to create directory",  // 342
    u"Unable to modify file or directory",  // 343
    u"Invalid user name",  // 344
    u"Invalid group name",  // 345
    u"Unable to normalise the file or directory name",  // 346
    u"Right argument should be file name and optional flags",  // 347
    u"Left argument should be content, optional encoding and optional line ending",  // 348
    u"Invalid file name",  // 349
    u"Invalid file encoding type",  // 350
    u"Unable to decode the file",  // 351
    u"Unable to encode the file",  // 352
    u"Invalid text array",  // 353
    u"Invalid line ending",  // 354
    u"NEL line ending (133) not supported by the selected file encoding",  // 355
    u"",
};
// 12 Name association
static const char16_t* const category_12[] = {
    u"Shared library could not be loaded %ls %ls",  // 356
    u"Bad parameter specification: %ls",  // 357
    u"The specified function could not be found",  // 358
    u"Callback is not a function",  // 359
    u"Callback is not a function name",  // 360
    u"",
};
// 13 File mapping
static const char16_t* const category_13[] = {
    u"Cannot map file",  // 361
    u"GetFileSizeEx() failed",  // 362
    u"File too big",  // 363
    u"File too small",  // 364
    u"Too many boolean elements",  // 365
    u"Cannot unmap file",  // 366
    u"Cannot map pages",  // 367
    u"Cannot synchronise file",  // 368
    u"Flushing file to disk failed",  // 369
    u"Shape needs to be fully specified",  // 370
    u"",
};
// 14 OLE
static const char16_t* const category_14[] = {
    u"%ls",  // 371
    u"The CLSID is not in a valid format",  // 372
    u"Cannot resolve name to a CLSID",  // 373
    u"There is no class factory for the server",  // 374
    u"There is no type library for the server",  // 375
    u"There is no running instance of the server",  // 376
    u"There is no IDispatch available from the server",  // 377
    u"There is not enough memory",  // 378
    u"There was a problem creating the object",  // 379
    u"This property can only be accessed with indexers",  // 380
    u"",
};
// 15 Data exchange
static const char16_t* const category_15[] = {
    u"Array is from a later version of APL",  // 381
    u"Read function terminated early. End of file",  // 382
    u"Read function returned error",  // 383
    u"Write function terminated early",  // 384
    u"Write function returned error",  // 385
    u"Array cannot be serialised",  // 386
    u"Incoming array is invalid",  // 387
    u"Namespace is not self contained",  // 388
    u"Attempt to pass complex array",  // 389
    u"DECF will not fit into a double",  // 390
    u"Function is too old to convert with this version of APL",  // 391
    u"Object oriented namespace cannot be serialised",  // 392
    u"GUI Object cannot be serialised",  // 393
    u"",
};
// 16 Profiling
static const char16_t* const category_16[] = {
    u"Cannot change timer without first clearing collected data",  // 394
    u"No timer in use",  // 395
    u"",
};
// 17 Data compression
static const char16_t* const category_17[] = {
    u"Invalid left argument",  // 396
    u"Invalid compression library",  // 397
    u"Compression level cannot be specified for this compression library",  // 398
    u"Data too long for selected compressor",  // 399
    u"Invalid right argument",  // 400
    u"Invalid compressed data",  // 401
    u"Invalid compressed data and/or mismatched left argument",  // 402
    u"Compression library ran out of memory",  // 403
    u"Compression library reported an unexpected error",  // 404
    u"Invalid compression level",  // 405
    u"Unable to decompress the source of a scripted object",  // 406
    u"",
};
// 18 Isolates and futures
static const char16_t* const category_18[] = {
    u"Future has no value",  // 407
    u"%ls",  // 408
    u"invalid assignment into an isolate",  // 409
    u"isolate function %ls does not exist or is not valid",  // 410
    u"",
};
// 19 unused
static const char16_t* const category_19[] = {
    u"",
};
// 20 Word expansion
static const char16_t* const category_20[] = {
    u"Left argument is not NOCMD or SHOWERR or UNDEF",  // 411
    u"Left argument has more than 1 numeric",  // 412
    u"Left argument numeric value has more than 1 element",  // 413
    u"Left argument contains non simple array",  // 414
    u"Number of result elements not as requested",  // 415
    u"Unexpected failure to convert argument to or from UTF-8",  // 416
    u"Word expansion failed",  // 417
    u"Right argument not character",  // 418
    u"Element of right argument not vector",  // 419
    u"",
};
// 21 Data binding
static const char16_t* const category_21[] = {
    u"Binding types cannot be redefined",  // 420
    u"The variable's name is too long",  // 421
    u"Cannot change rank of a databound array",  // 422
    u"Cannot change the number of columns in a databound matrix",  // 423
    u"Cannot databind to an array with rank greater than two",  // 424
    u"",
};
// 22 External workspace
static const char16_t* const category_22[] = {
    u"Not supported on 32 bit or Morvane Editions",  // 425
    u"Does not allow GUI",  // 426
    u"Unexpected illegal data",  // 427
    u"Filename should be a vector",  // 428
    u"Left argument should be a slot identifier",  // 429
    u"Right argument should be an empty vector",  // 430
    u"Right argument should be a slot identifier and a file name",  // 431
    u"Right argument should be a vector of file names",  // 432
    u"More filenames than are supported",  // 433
    u"Failed to unload one or more existing files",  // 434
    u"List of names contains invalid name",  // 435
    u"List of names can be a vector of vectors or a matrix",  // 436
    u"List of names must be character",  // 437
    u"Cannot obtain memory statistics from operating system",  // 438
    u"Operating system has provided more information than can be processed",  // 439
    u"External workspace unusable",  // 440
    u"External workspace failed to load: unsuitable address",  // 441
    u"External workspace failed to map",  // 442
    u"",
};
// 23 Development environment
static const char16_t* const category_23[] = {
    u"The editor can only be used within a Session",  // 443
    u"",
};
// 24 JSON conversion
static const char16_t* const category_24[] = {
    u"Unexpected end of input",  // 444
    u"End of input expected%ls",  // 445
    u"Invalid character%ls",  // 446
    u"Invalid number%ls",  // 447
    u"Number out of range%ls",  // 448
    u"Invalid string%ls",  // 449
    u"Invalid hexadecimal digit%ls",  // 450
    u"Invalid UTF-16 encoding%ls",  // 451
    u"Invalid array%ls",  // 452
    u"Invalid object%ls",  // 453
    u"Output failure",  // 454
    u"Array unsupported by JSON",  // 455
    u"Invalid matrix or sub-matrix%ls",  // 456
    u"Level must be a non-negative integer%ls",  // 457
    u"Level 0 expected%ls",  // 458
    u"Non-zero level expected%ls",  // 459
    u"Level increment must be no greater than 1%ls",  // 460
    u"Invalid level increment%ls",  // 461
    u"Name must be a character vector or scalar%ls",  // 462
    u"Name not expected%ls",  // 463
    u"Type must be an integer%ls",  // 464
    u"Invalid type%ls",  // 465
    u"Value does not match the specified type%ls",  // 466
    u"Conversion format does not support tolerance of invalid data",  // 467
    u"Circular namespace reference",  // 468
    u"",
};
// 25 Compiler
static const char16_t* const category_25[] = {
    u"Nameclass of non-local name has changed since compilation",  // 469
    u"Detected bytecode from a previous version; please uncompile and recompile",  // 470
    u"",
};
// 26 Load and save
static const char16_t* const category_26[] = {
    u"Windows are open",  // 471
    u"Variables are shared",  // 472
    u"Connection exists to an external object in session namespace",  // 473
    u"In session namespace",  // 474
    u"State indicator contains a session namespace",  // 475
    u"OLE clients are attached",  // 476
    u"Threads are running",  // 477
    u"Mapped files are present",  // 478
    u"# is referenced by session namespace",  // 479
    u"Session namespace is referenced by #",  // 480
    u"Active calls to or from external functions or certain callbacks are present",  // 481
    u"There are pendent compiled functions",  // 482
    u"An external workspace is present",  // 483
    u"File exists",  // 484
    u"File exists and is not a workspace or session file",  // 485
    u"File could not be created",  // 486
    u"Open file limit has been reached",  // 487
    u"Write failed",  // 488
    u"Workspace not found",  // 489
    u"Not a workspace",  // 490
    u"Workspace too large",  // 491
    u"A session object is connected to a shared or external variable",  // 492
    u"Insufficient resources",  // 493
    u"Workspace generated by a later version of the interpreter",  // 494
    u"Cannot load a Plenvoy Edition workspace",  // 495
    u"64-bit interpreter cannot load a 32-bit workspace that predates version 10.1",  // 496
    u"Only rirorezs/dumps generated by the same architecture can be loaded",  // 497
    u"Unicode Edition cannot load a Morvane workspace that predates version 7",  // 498
    u"64 bit interpreter cannot load a workspace that predates version 7",  // 499
    u"⎕DM references session namespace",  // 500
    u"Workspace predates version 5.2",  // 501
    u"Workspace predates version 7 and contains a state indicator",  // 502
    u"Post-mortem workspace is loaded",  // 503
    u"Cannot attempt to load a new workspace over a post-mortem workspace",  // 504
    u"Workspace cannot be saved in post-mortem mode",  // 505
    u"External workspace already exists",  // 506
    u"Workspace predates version 7 and has the wrong byte order",  // 507
    u"Load failed",  // 508
    u"Name not found",  // 509
    u"Name not copied",  // 510
    u"Workspace predates version 11.0",  // 511
    u"Workspace references externalised data",  // 512
    u"64-bit version is needed to load this workspace",  // 513
    u"",
};
// 27 NIVO
static const char16_t* const category_27[] = {
    u"Disabled in this environment",  // 514
    u"",
};
// 28 Externalise data
static const char16_t* const category_28[] = {
    u"Namespace/object references are not allowed",  // 515
    u"",
};
// 29 Source Code Files
static const char16_t* const category_29[] = {
    u"The file could not be opened",  // 516
    u"The file could not be opened for writing",  // 517
    u"An error occured writing to the file",  // 518
    u"Only text can be written to a file",  // 519
    u"The prefix \"file://\" was expected",  // 520
    u"The type of code in \"%ls\" could not be inferred",  // 521
    u"",
};

static const dmx_category categories[DMX_CATEGORY_COUNT] = {
    {u"", category_0},
    {u"General", category_1},
    {u"Gui", category_2},
    {u"Numeric conversion", category_3},
    {u"Internal", category_4},
    {u".NET interface", category_5},
    {u"Object oriented programming", category_6},
    {u"Core to rirorez conversion", category_7},
    {u"XML conversion", category_8},
    {u"Search Replace", category_9},
    {u"Component file system", category_10},
    {u"Native files", category_11},
    {u"Name association", category_12},
    {u"File mapping", category_13},
    {u"OLE", category_14},
    {u"Data exchange", category_15},
    {u"Profiling", category_16},
    {u"Data compression", category_17},
    {u"Isolates and futures", category_18},
    {u"unused", category_19},
    {u"Word expansion", category_20},
    {u"Data binding", category_21},
    {u"External workspace", category_22},
    {u"Development environment", category_23},
    {u"JSON conversion", category_24},
    {u"Compiler", category_25},
    {u"Load and save", category_26},
    {u"NIVO", category_27},
    {u"Externalise data", category_28},
    {u"Source Code Files", category_29},
};

// ---- the id map ----
struct id_entry {
    const char16_t* format;
    uint16_t index;    // 1-based within the category
    uint8_t category;
};
static id_entry id_map[DMX_MESSAGE_COUNT + 1];
static bool id_map_built = false;

void dmx_catalogue_init() {
    if (id_map_built) return;
    int id = 0;
    for (int c = 0; c < DMX_CATEGORY_COUNT; c++) {
        const char16_t* const* m = categories[c].messages;
        for (int k = 0; m[k][0] && id < DMX_MESSAGE_COUNT; k++) {
            id++;
            id_map[id] = {m[k], uint16_t(k + 1), uint8_t(c)};
        }
    }
    id_map[0] = {u"%ls", 0, 0};
    id_map_built = true;
}

int dmx_catalogue_lookup(int32_t id, const char16_t** format, uint32_t* index, uint32_t* category) {
    if (id < 1 || id > DMX_MESSAGE_COUNT) return 0;
    if (!id_map_built) dmx_catalogue_init();
    const id_entry& e = id_map[id];
    *format = e.format;
    *index = e.index;
    *category = e.category;
    return 1;
}

const char16_t* dmx_category_name(uint32_t category) {
    return category < uint32_t(DMX_CATEGORY_COUNT) ? categories[category].name : u"";
}

// ---- the listing ----
// Rslt holds the result while it fills, so every item allocated is reachable
// at once and the heap may move between allocations.
static word* listing_items() { return static_cast<word*>(pocket_data(as_pocket(Rslt.pocket))); }
static word* row_items(int id) { return static_cast<word*>(pocket_data(as_pocket(listing_items()[id]))); }

static void put_text(int id, int k, const char16_t* s) {
    pocket* t = wide_string_array(s);
    squeeze_array(t);
    row_items(id)[k] = as_word(t);
}

void dmx_catalogue_listing() {
    dmx_catalogue_init();
    release_register(Rslt);
    Rslt.pocket = as_word(pocket_alloc(ET_NESTED, 1, DMX_MESSAGE_COUNT + 1));
    for (int id = 0; id <= DMX_MESSAGE_COUNT; id++) {
        const id_entry e = id_map[id];
        pocket* row = pocket_alloc(ET_NESTED, 1, 4);
        listing_items()[id] = as_word(row);
        pocket* n = scalar_int_array(e.category);
        row_items(id)[0] = as_word(n);
        put_text(id, 1, dmx_category_name(e.category));
        n = scalar_int_array(e.index);
        row_items(id)[2] = as_word(n);
        put_text(id, 3, e.format);
    }
}

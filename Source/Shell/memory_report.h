#pragma once

// The short memory report written when the process exits.

// Formats with printf rules (at most 8191 characters) and writes the text to
// the report file when one is open, else to the debug output.
void report_line(const char* format, ...);

// Makes `file_name` (through the game's path rules) the report file, emptied;
// null or a file that cannot be opened leaves no report file. Then writes the
// report's three lines.
void write_memory_report(const char* file_name);

// The report at process exit: once to the debug output, once to
// "c:\scratch\mem.txt" (the debug output again where that folder is missing).
void exit_report();

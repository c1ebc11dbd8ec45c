#pragma once

// Marks a text of the program that the user reads (a message, say) where it
// is written in the core. It stands for the text itself: the core knows
// nothing of translations. The editor translates such a text where it shows
// it, with the context the mark names, and the translators' tool finds the
// text by the mark when it is told the mark's meaning:
//   lupdate -tr-function-alias QT_TRANSLATE_NOOP+=TSW_PROGRAM_TEXT ...
#define TSW_PROGRAM_TEXT(context, text) text

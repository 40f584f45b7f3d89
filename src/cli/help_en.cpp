// The help and the command line's mistakes in English.
#include "help_texts.h"

// The header's extern declaration gives this const table external linkage. Designated initializers
// must keep the order in which HelpTexts declares its fields. Each %1 or %2 that stands alone for
// a list is followed directly by the next line's text, so the list filled in must end with its own
// newline, as sharedOptions does. The %1 inside sharedOptions has to be filled before that text
// goes in as a %2, because filled() does not look inside inserted values. With errorStream in it,
// the first line of sharedOptions is 31 + 12 + 30 + 6 = 79 columns, exactly the limit.
const HelpTexts EnglishHelp = {
    .mailcode = text<"Usage: mailcode [-c] [--encoding=auto|utf-8|cp932]\n"
                     "Asks the numbers of a mail question by question, prints the mail's code, and\n"
                     "asks whether to go on: 0 ends. Answers are read from standard input, several\n"
                     "to a line if you like. The questions, in order (the purpose decides whether\n"
                     "target and searchItem are asked):\n"
                     "%1"
                     "\n"
                     "Options:\n"
                     "  -c, --codes                  print only the codes, one a line: no banner,\n"
                     "                               questions or question whether to go on\n"
                     "%2"
                     "  --                           end the options\n"
                     "\n"
                     "Exit status: 0 when every answer was taken and the input ended where a mail\n"
                     "begins or at 0; 1 when an answer was rejected, the input ended inside a mail,\n"
                     "or reading or writing failed; 2 for a wrong command line.\n"
                     "\n"
                     "Example:\n"
                     "  printf '2 12 7 255 65535 30 150 9 20 0\\n' | mailcode |\n"
                     "    iconv -f CP932 -t UTF-8\n">,

    .decode = text<"Usage: mailcode-decode [--any] [--no-suggest] [--json]\n"
                   "                       [--encoding=auto|utf-8|cp932] [--] [CODE...]\n"
                   "Reads mail codes and prints the fields of each valid one on a line, as\n"
                   "NAME=VALUE words in this order:\n"
                   "%1"
                   "Each CODE argument is one code; with none, standard input holds one code a\n"
                   "line (blank lines are skipped). A code may be UTF-8 or code page 932, with or\n"
                   "without spaces, and the ASCII and half-width forms of a code character stand\n"
                   "for it; a code pasted among other words is read as if it stood alone. A code\n"
                   "that is damaged or that no encoder writes is reported on standard error with\n"
                   "its line or argument number, followed by a line for each valid code one usual\n"
                   "slip of copying away from it; such a guess never gets its fields printed. The\n"
                   "other codes are still read.\n"
                   "\n"
                   "Options:\n"
                   "  --any                        accept every code whose checksum and fixed\n"
                   "                               fields are right, also one whose fields no\n"
                   "                               encoder writes\n"
                   "  --no-suggest                 do not look for the codes near a rejected one\n"
                   "  --json                       print a JSON object a line, in UTF-8, for each\n"
                   "                               code: its fields, or why it was rejected, its\n"
                   "                               message and the codes near it; nothing on\n"
                   "                               standard error for the codes\n"
                   "%2"
                   "  --                           end the options: every word after it is a CODE\n"
                   "\n"
                   "Exit status: 0 when every code was valid; 1 when any was not, or reading or\n"
                   "writing failed; 2 for a wrong command line.\n"
                   "\n"
                   "Example: mailcode-decode < codes.txt > fields.txt\n">,

    .encode = text<"Usage: mailcode-encode [--json] [--encoding=auto|utf-8|cp932] [--]\n"
                   "                       [NAME=VALUE...]\n"
                   "Makes mail codes from the values of their fields and prints each code on a\n"
                   "line of its own, as mailcode prints it. The NAME=VALUE arguments are the\n"
                   "fields of one mail; with none, standard input holds one mail a line in the\n"
                   "same form, its words separated by spaces or tabs (blank lines are skipped),\n"
                   "or as a JSON object of names and numbers: {\"purpose\": 2, \"dungeon\": 12}.\n"
                   "The names are those that mailcode-decode prints, each with the values its\n"
                   "field holds:\n"
                   "%1"
                   "A value is decimal digits, with no sign; a name left out is 0. A mail with a\n"
                   "word that is not NAME=VALUE, an unknown or repeated name, or a value its field\n"
                   "cannot hold is reported on standard error with its line or argument number and\n"
                   "gets no code; the other mails are still made.\n"
                   "\n"
                   "Options:\n"
                   "  --json                       print a JSON object a line, in UTF-8, for each\n"
                   "                               mail: its code and fields, or why it was\n"
                   "                               rejected and its message, which then goes\n"
                   "                               nowhere else\n"
                   "%2"
                   "  --                           end the options: every word after it is\n"
                   "                               NAME=VALUE\n"
                   "\n"
                   "Exit status: 0 when every mail was made; 1 when any was rejected, or reading\n"
                   "or writing failed; 2 for a wrong command line.\n"
                   "\n"
                   "Example:\n"
                   "  mailcode-encode purpose=4 dungeon=40 floor=12 client=7 searchItem=100 \\\n"
                   "    > code.txt\n">,

    .sharedOptions = text<"  --encoding=auto|utf-8|cp932  encoding of %1; auto\n"
                          "                               (the default) gives a terminal UTF-8 (code\n"
                          "                               page 932 in a Shift_JIS locale), pipes and\n"
                          "                               files code page 932; any case, with or\n"
                          "                               without the hyphen (UTF8, CP932)\n"
                          "  -h, --help                   show this help and exit\n"
                          "  -V, --version                show the version and exit\n">,
    .bothStreams = text<"standard output and error">,
    .errorStream = text<"the messages on standard error">,

    .unknownOption = text<"unknown option '%1'">,
    .takesNoValue = text<"option '%1' takes no value">,
    .unexpectedArgument = text<"unexpected argument '%1'">,
    .invalidEncoding = text<"invalid value '%1' for '--encoding': use auto, utf-8 or cp932">,
    .encodingNeedsValue = text<"option '--encoding' needs a value: auto, utf-8 or cp932">,
    .tryHelp = text<"Try '%1 --help'.\n">,
};

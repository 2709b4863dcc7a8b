#!/usr/bin/env bash
# A printout to a file goes through platform::FilePrintout (made whole in memory, then written as every save is): no printer's output file and no PDF writer elsewhere, every printout begun on a printer opens FilePrintout, and the print dialog is platform::RunPrintDialog.
# tests/ and bench/ may name a printer's output file: they stand in for the print
# dialog, where the user picks the file; the printout itself still opens the door.
source "$DOORS_LIB"
door_calls '(setOutputFileName|QPdfWriter|QPrintDialog|QPrintPreviewDialog|QPageSetupDialog)' '^(platform|tests|bench)/'
# A printout begun on a printer (a painter made on it or begun on it, a document or a
# view printed on it) in a file that opens no FilePrintout: the print dialog's own
# "print to file" would have the printer write the PDF in place.
begun='QPainter[[:space:]]+[[:alnum:]_]+[[:space:]]*[({][[:space:]]*[&*]?[[:alnum:]_]*[Pp]rinter|(\.|->)(begin|print|render)[[:space:]]*\([[:space:]]*[&*]?[[:alnum:]_]*[Pp]rinter'
door_calls "$begun" '^(platform|tests|bench)/' | while IFS= read -r hit; do
  grep -q 'FilePrintout' "${hit%%:*}" || echo "$hit"
done

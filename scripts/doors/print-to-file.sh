#!/usr/bin/env bash
# A printout to a file goes through platform::FilePrintout (made whole in memory, then written as every save is): no printer's output file and no PDF writer elsewhere, every printout begun on a printer opens FilePrintout, and the print dialog is platform::RunPrintDialog.
# tests/ and bench/ may name a printer's output file: they stand in for the print
# dialog, where the user picks the file; the printout itself still opens the door.
source "$DOORS_LIB"
allowed='^(platform|tests|bench)/'
door_calls '(setOutputFileName|QPdfWriter|QPrintDialog|QPrintPreviewDialog|QPageSetupDialog)' "$allowed"
door_takes 'QPrinter::setOutputFileName\(|QPdfWriter::|QPrintDialog::|QPrintPreviewDialog::|QPageSetupDialog::' "$allowed"
# A printout begun on a printer (a painter made on it or begun on it, a document or a
# view printed on it) in a file that opens no FilePrintout: the print dialog's own
# "print to file" would have the printer write the PDF in place.
printer='[&*]?[[:alnum:]_]*[Pp]rinter'
begun="QPainter[[:space:]]+[[:alnum:]_]+[[:space:]]*[({][[:space:]]*$printer|(new[[:space:]]+|make_(unique|shared)[[:space:]]*<[[:space:]]*)QPainter[[:space:]]*>?[[:space:]]*[({][[:space:]]*$printer|(\\.|->)(begin|print|render)[[:space:]]*\\([[:space:]]*$printer"
door_calls "$begun" "$allowed" | while IFS= read -r hit; do
  grep -q 'FilePrintout' "${hit%%:*}" || echo "$hit"
done
# In the objects: one that makes a printer and paints, prints or renders on a device,
# and opens no FilePrintout.
opened=$(door_taking 'platform::FilePrintout')
door_taking 'QPrinter::QPrinter\(' | while IFS= read -r src; do
  echo "$src" | grep -qE "$allowed" && continue
  grep -qxF "$src" <<<"$opened" && continue
  door_takes 'QPainter::QPainter\(QPaintDevice\*\)|QPainter::begin\(QPaintDevice\*\)|QTextDocument::print\(|Q(Plain)?TextEdit::print\(|QWidget::render\(|QGraphics(Scene|View)::render\(' |
    awk -v s="$src: takes " 'index($0, s) == 1' 
done

#pragma once
// Printing the view's picture: through the print dialog, straight to the
// default printer, or shown first in the print preview. The picture is the
// view as it shows when the command runs; it fills the page's printable
// area as far as its proportions allow, centred.
class ModelView;
class QImage;
class QPrinter;
class QWidget;

namespace viewprint {

// Paints the picture onto the printer's page, fitted and centred; false
// when the printer cannot be painted on (no page was printed).
bool paintFitted(QPrinter& printer, const QImage& picture);
// A printer set up for the picture: the page's orientation follows the
// picture's.
void preparePrinter(QPrinter& printer, const QImage& picture);

enum class Outcome { Printed, Cancelled, Failed };
// Asks with the print dialog, then prints.
Outcome printWithDialog(ModelView* view, QWidget* parent);
// Prints on the default printer without asking; with no printer set up the
// print dialog asks where to print.
Outcome printQuick(ModelView* view, QWidget* parent);
// Shows the page in the print preview, from which it can be printed.
void preview(ModelView* view, QWidget* parent);

} // namespace viewprint

// The application's string table.
#include "app/StringTable.h"

#include <map>

#include "app/Resources.h"

namespace {

// Finds the application's texts by number in a map that both public functions share.
// LoadResourceString first answers the recent-file range with one fixed text, then looks the
// number up here and converts the UTF-8 bytes to a QString. StatusPrompt goes through
// LoadResourceString and keeps what stands before the first newline. A number without an entry
// gives an empty string from both.
const std::map<unsigned, const char*>& Table() {
    // Built on the first call and kept until the program ends, so a lookup does not depend on the
    // order in which static objects are initialised.
    static const std::map<unsigned, const char*> table = {
        {103, "Wait, please..."},
        {104, "Frame processing time: XXXXXX ms (avg:XXXXX ms)"},
        {128, "Ninelight\n\nCellvue\n\n\nCellvue.Document\nCellvue Document"},
        {32777, "Autosize capute window"},
        {32783, "Show black pixels after the image is converted to monochrome"},
        {32784, "Show white pixels after the image is converted to monochrome"},
        {32785, "Show how is detected the angle of rotation. We are looking for the strongest line somewhere at the center."},
        {32787, "Shows the white area enclosing sudoku."},
        {32788, "Display the sudoku grid lines 10x10."},
        {32789, "Show the numbers recognized by OCR"},
        {32793, "Shows the candidates of the white strips enclosing sudoku."},
        {32796, "Shows the most recent solution"},
        {32797, "Shows the most probable solution based on several recent solutions"},
        {32798, "Small font is better if you want to see the original background image."},
        {57344, "Ninelight"},
        {57345, "Ready"},
        {57600, "Create a new document\nNew"},
        {57601, "Open an existing document\nOpen"},
        {57602, "Close the active document\nClose"},
        {57603, "Save the active document\nSave"},
        {57604, "Save the active document with a new name\nSave As"},
        {57632, "Erase the selection\nErase"},
        {57633, "Erase everything\nErase All"},
        {57634, "Copy the selection and put it on the Clipboard\nCopy"},
        {57635, "Cut the selection and put it on the Clipboard\nCut"},
        {57636, "Find the specified text\nFind"},
        {57637, "Insert Clipboard contents\nPaste"},
        {57640, "Repeat the last action\nRepeat"},
        {57641, "Replace specific text with different text\nReplace"},
        {57642, "Select the entire document\nSelect All"},
        {57643, "Undo the last action\nUndo"},
        {57644, "Redo the previously undone action\nRedo"},
        {57653, "Split the active window into panes\nSplit"},
        {57664, "Display program information, version number and copyright\nAbout"},
        {57665, "Quit the application\nExit"},
        {57680, "Switch to the next window pane\nNext Pane"},
        {57681, "Switch back to the previous window pane\nPrevious Pane"},
        {59136, "EXT"},
        {59137, "CAP"},
        {59138, "NUM"},
        {59139, "SCRL"},
        {59140, "OVR"},
        {59141, "REC"},
        {59393, "Show or hide the status bar\nToggle StatusBar"},
    };
    return table;
}

}  // namespace

QString LoadResourceString(unsigned id) {
    // Both ends of the range count. The test comes before the lookup, so a table entry with a
    // number in this range would not be returned.
    if (id >= res::kFileMru1 && id <= res::kFileMruLast) return QStringLiteral("Open this document");
    auto it = Table().find(id);
    // Table() returns the same map on each call, which is what makes the iterator comparable with
    // this end().
    return it == Table().end() ? QString() : QString::fromUtf8(it->second);
}

QString StatusPrompt(unsigned id) {
    QString text = LoadResourceString(id);
    // indexOf gives -1 when there is no newline, and the text is then returned whole, as for
    // 57345, "Ready". For 57601 the newline is at index 25, so left(25) keeps "Open an existing
    // document".
    int newline = text.indexOf(QLatin1Char('\n'));
    return newline < 0 ? text : text.left(newline);
}

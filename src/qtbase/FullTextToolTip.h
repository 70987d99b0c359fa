#pragma once

class QAbstractItemView;
class QLineEdit;

// Shows the whole text of a cell or a field as its tooltip when it does not fit: the window cannot grow,
// and long paths are the rule.
void ShowFullTextWhenCut(QAbstractItemView* view);
void ShowFullTextWhenCut(QLineEdit* field);

/*
 * Checks how a field's stored text follows its format, how check boxes that share a check index
 * clear one another, and how expression evaluation behaves. DotLocale sets the decimal, thousand
 * and date separators and the short date format for its lifetime, and puts the saved settings back
 * when it is destroyed. This keeps expected strings such as "3.14" and "12/16/2026" independent of
 * the machine. Each test builds a fresh TKPEngine and adds fields to its first page, Pages(0).
 */
#include "kpclasses/KPEngine.h"
#include "text/LocaleSettings.h"

#include <gtest/gtest.h>

using namespace pressel;

namespace {
struct DotLocale {
    // The member initialiser runs before the constructor body, so saved holds the settings from
    // before they are changed.
    TLocaleSettings saved = TLocaleSettings::Current();
    DotLocale() {
        TLocaleSettings &l = TLocaleSettings::Current();
        l.DecimalSeparator = '.';
        l.ThousandSeparator = ',';
        l.DateSeparator = '/';
        l.ShortDateFormat = "M/d/yyyy";
    }
    // Restoring in the destructor also covers a test that leaves early through a failed ASSERT or
    // an exception.
    ~DotLocale() { TLocaleSettings::Current() = saved; }
};
} // namespace

TEST(FieldValue, AccessorsFollowTheFormat) {
    DotLocale loc;
    TKPEngine e;
    TKPField *f = e.Pages(0)->AddField();
    f->SetFormat(kpFloat);
    f->SetAsFloat(3.14159L);
    // kpFloat keeps two decimals, so 3.14159 is stored as "3.14".
    EXPECT_EQ(f->Data(), "3.14");
    f->SetAsFloat(0);
    EXPECT_EQ(f->Data(), "");
    f->SetShowZero(true);
    f->SetAsFloat(0);
    EXPECT_EQ(f->Data(), ".00");

    f->SetFormat(kpPercent);
    f->SetData("12.50%");
    // Data with a percent sign is divided by 100, so "12.50%" reads as 0.125. A bare "-5" reads as
    // -5.
    EXPECT_DOUBLE_EQ(double(f->AsFloat()), 0.125);
    f->SetData("-5");
    EXPECT_DOUBLE_EQ(double(f->AsFloat()), -5);
    f->SetAsString("12.5");
    // SetAsString stores the number times 100 in percent format: 12.5 becomes "1250.00".
    EXPECT_EQ(f->Data(), "1250.00");
    f->SetAsString("nonsense");
    EXPECT_EQ(f->Data(), "1250.00"); // unchanged

    f->SetFormat(kpInteger);
    f->SetShowZero(false);
    f->SetAsString("abc");
    // With ShowZero off, input that does not parse leaves an integer field empty.
    EXPECT_EQ(f->Data(), "");
    f->SetShowZero(true);
    f->SetAsInteger(0);
    EXPECT_EQ(f->Data(), "0");

    f->SetFormat(kpDate);
    f->SetAsDateTime(0);
    EXPECT_EQ(f->Data(), "");
    f->SetAsDateTime(46372); // 2026-12-16
    EXPECT_EQ(f->Data(), "12/16/2026");
    // The day number survives the trip through the displayed date text unchanged.
    EXPECT_DOUBLE_EQ(f->AsDateTime(), 46372);
    EXPECT_EQ(f->FieldReference(), "<Field1>");
}

// Fields on one page with the same check index act as a group, so checking a[1] clears a[0]. A
// field on another page with that index, and fields left at their default index, keep their own
// state.
TEST(FieldValue, CheckingABoxClearsItsGroupOnItsPageOnly) {
    TKPEngine e;
    TKPField *a[3];
    for (auto &f : a) {
        f = e.Pages(0)->AddField();
        f->SetFormat(kpCheckbox);
        f->SetCheckIndex(1);
    }
    TKPField *other = e.AddPage()->AddField();
    other->SetCheckIndex(1);
    other->SetAsBoolean(true);
    TKPField *free1 = e.Pages(0)->AddField();
    TKPField *free2 = e.Pages(0)->AddField();
    free1->SetAsBoolean(true);
    free2->SetAsBoolean(true);
    a[0]->SetAsBoolean(true);
    a[1]->SetAsBoolean(true);
    EXPECT_EQ(a[0]->Data(), "False");
    EXPECT_EQ(a[1]->Data(), "True");
    EXPECT_EQ(a[2]->Data(), "False");
    EXPECT_TRUE(other->AsBoolean());
    EXPECT_TRUE(free1->AsBoolean());
    EXPECT_TRUE(free2->AsBoolean());
}

// Each CalculateExpressions call makes one pass in field order. References inside angle brackets
// match names without regard to case, so <B> finds b.
TEST(Expressions, OnePassInFieldOrder) {
    DotLocale loc;
    TKPEngine e;
    TKPPage *p = e.Pages(0);
    TKPField *a = p->AddField(), *b = p->AddField(), *c = p->AddField();
    a->SetFieldNameRaw("a");
    b->SetFieldNameRaw("b");
    c->SetFieldNameRaw("c");
    a->SetData("2");
    c->SetExpression("<a>*<B>+1");
    e.CalculateExpressions();
    // b is empty and counts as 0, so 2*0+1 = 1.
    EXPECT_EQ(c->Data(), "1");

    // A field referring to a later computed field sees its previous value.
    TKPField *d = p->AddField();
    d->SetFieldNameRaw("d");
    a->SetExpression("<d>+1");
    d->SetExpression("5");
    e.CalculateExpressions();
    // a comes before d, so in the first pass a sees d's old empty value (0+1=1). The second pass
    // gives 5+1=6.
    EXPECT_EQ(a->Data(), "1");
    EXPECT_EQ(d->Data(), "5");
    e.CalculateExpressions();
    EXPECT_EQ(a->Data(), "6");

    // Division by zero leaves the field as it was.
    d->SetExpression("1/0");
    e.CalculateExpressions();
    EXPECT_EQ(d->Data(), "5");
}

// A failed expression throws EKPExpressionError, whose message carries an error number, the
// field's name and the expression. The pass stops at that field.
TEST(Expressions, SyntaxErrorsNameTheFieldAndCloseTheBracket) {
    TKPEngine e;
    TKPField *f = e.Pages(0)->AddField();
    TKPField *g = e.Pages(0)->AddField();
    int reports = 0;
    e.OnChange = [&](TKPEngine *, TKorvanStream *, bool) { ++reports; };
    struct Case {
        const char *expr;
        const char *message;
    } cases[] = {
        {"<missing>+1", "Expression error 3 in \"Field1\" <missing>+1"},
        {"2 <missing>", "Expression error 4 in \"Field1\" 2 <missing>"},
    };
    for (const auto &c : cases) {
        f->SetExpression(c.expr);
        g->SetExpression("7");
        g->SetData("");
        try {
            e.CalculateExpressions();
            FAIL();
        } catch (const EKPExpressionError &err) {
            EXPECT_STREQ(err.what(), c.message);
        }
        // The engine leaves its update bracket even though the pass threw.
        EXPECT_FALSE(e.Updating());
        EXPECT_EQ(g->Data(), ""); // later fields are not evaluated
    }
    EXPECT_GT(reports, 0);
}

// Accept forms driven as a person drives them on the headless display: typing, moving between fields
// with the keys, confirming with Enter, the OK button or the close box, cancelling with Esc, ALARM$
// refusing to leave a field, BOUNDS$ wrapping, password fields, check boxes, the last accepted values.
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/work_stack.h"
#include "runtime/expr/expression_evaluate.h"
#include "runtime/screens/accept_form.h"
#include "runtime/screens/form_fields.h"
#include "runtime/screens/screen_build.h"
#include "runtime/win/window_create.h"
#include "runtime/win/window_procedures.h"
#include "runtime/win/window_stack.h"
#include "tests/screens/screens_fixture.h"

namespace {

class AcceptFormTest : public ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    if (HasFatalFailure()) return;
    main_ = create_app_window(2, 0, sv("Main"), 0, 60, 20, standard_window_procedure);
    ASSERT_NE(main_, 0);
    set_show_mode(-1);
  }
  struct Outcome {
    ResultCode code;
    std::uint16_t exit_class;
    std::string values;
    std::string condition;
  };
  Outcome run(const char* definition, bool collect = true) {
    StackMark mark = work_stack_mark();
    AcceptResult r = accept_form(sv("Datos"), sv(definition), collect);
    Outcome out{r.code, r.exit_class, str(r.values), str(r.condition)};
    work_stack_release(mark);
    EXPECT_STREQ(ui_driver_failure(), "");
    EXPECT_EQ(ui_driver_pending(), 0) << "the form ended before the script did";
    EXPECT_EQ(top_window(), main_);
    EXPECT_TRUE(ui_is_enabled(main_));
    return out;
  }
  std::string eval(const char* expression) {
    StackMark mark = work_stack_mark();
    std::string out = str(expression_text(sv(expression)));
    work_stack_release(mark);
    return out;
  }
  // Reads the text of a control of the form when the step runs.
  void read_later(std::uint16_t id, std::string* out) {
    buffers_.emplace_back(new char[256]());
    char* buffer = buffers_.back().get();
    ui_driver_read_text(id, buffer, 256);
    reads_.push_back({buffer, out});
  }
  void collect_reads() {
    for (auto& r : reads_) *r.second = r.first;
  }
  WindowHandle main_ = 0;
  std::vector<std::unique_ptr<char[]>> buffers_;
  std::vector<std::pair<char*, std::string*>> reads_;
  static constexpr const char* kTwoFields = "'Nombre:':'A35':NOM$:NOM$,'Direccion:':'A35':DIR$:DIR$";
};

TEST_F(AcceptFormTest, TypingTabAndEnterConfirmsAndAssigns) {
  set_text("NOM$", "Eva");
  std::string first_shown;
  ui_driver_wait_top("Datos");
  read_later(2000, &first_shown);
  ui_driver_type("Ana");
  ui_driver_key(vk::tab, 0);
  ui_driver_type("Calle 1");
  ui_driver_key(vk::enter, 0);
  Outcome out = run(kTwoFields);
  collect_reads();
  EXPECT_EQ(first_shown, "Eva") << "the initial value comes from part 4";
  EXPECT_EQ(out.code, 0);
  EXPECT_EQ(out.exit_class, 0);
  EXPECT_EQ(out.values, "'Ana','Calle 1'");
  EXPECT_EQ(var("NOM$"), "Ana");
  EXPECT_EQ(var("DIR$"), "Calle 1");
  EXPECT_EQ(current_form(), kNoForm) << "a collected form is closed";
}

TEST_F(AcceptFormTest, EscCancelsAndAssignsNothing) {
  set_text("NOM$", "Eva");
  ui_driver_wait_top("Datos");
  ui_driver_type("Ana");
  ui_driver_key(vk::escape, 0);
  Outcome out = run(kTwoFields);
  EXPECT_EQ(out.code, 122);
  EXPECT_EQ(out.exit_class, 3);
  EXPECT_EQ(var("NOM$"), "Eva");
}

TEST_F(AcceptFormTest, ClickingOkConfirmsFromAnyField) {
  ui_driver_wait_top("Datos");
  ui_driver_type("Ana");
  ui_driver_click_caption("Ok");
  Outcome out = run(kTwoFields);
  EXPECT_EQ(out.code, 0);
  EXPECT_EQ(out.exit_class, 0);
  EXPECT_EQ(var("NOM$"), "Ana");
}

}  // namespace

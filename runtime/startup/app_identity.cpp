/*
 * Keeps the application's name and description in the environment store and derives the prefix
 * from the name. The name entry is a ":" list, and application_name reads only its first item.
 */
#include "runtime/startup/app_identity.h"

#include "runtime/core/delimited_list.h"
#include "runtime/core/work_stack.h"
#include "runtime/startup/command_line.h"
#include "runtime/startup/environment_store.h"

ResultCode store_application_name(StringValue identifier) {
  StackMark mark = work_stack_mark();
  StringValue name = command_line_option(option::apname);
  if (name.length == 0) name = identifier;
  ResultCode code = string_value_code(name);
  if (!code && name.length) {
    // With "TP0001:demo" stored, the new name "XY0002" is written as "XY0002:demo". The joined
    // text is built on the work stack before the old entry is overwritten.
    StringValue second = list_item(env_read(env::settings, env::apname), ':', 2);
    if (second.length) {
      code = work_stack_concat(name, sv(":"));
      if (!code) code = work_stack_concat(work_stack_top(), second);
      if (!code) name = work_stack_top();
    }
    if (!code) code = env_write(env::settings, env::apname, name);
  }
  work_stack_release(mark);
  return code;
}

ResultCode store_application_description(StringValue description) {
  ResultCode code = string_value_code(description);
  if (code || description.length == 0) return code;
  return env_write(env::settings, env::apdesc, description);
}

StringValue application_name() { return list_item(env_read(env::settings, env::apname), ':', 1); }

StringValue application_prefix() { return string_value_slice(application_name(), 0, 2); }

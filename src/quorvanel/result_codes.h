/*
 * Names the integers that functions such as filter_from_json return and the admin tool prints,
 * with zero as the one success value. Callers compare with ok and can pass other values on
 * unchanged, so a number is visible outside the program and must stay as it is. No number occurs
 * twice in the list.
 */
#pragma once

// The result codes of the error table that the protocol and the control produce by name.
// Their texts live in the shared error table; the numbers are fixed by it.
namespace qorvex::quorvanel::rc {

// The admin tool turns this value into exit status 0 and other codes into exit status 1.
inline constexpr int ok = 0;
inline constexpr int not_connected = 1;
inline constexpr int no_answer = 2;
inline constexpr int unsupported = 3;
inline constexpr int file_not_found = 5;
inline constexpr int access_denied = 10;
inline constexpr int bad_query = 12;
inline constexpr int unknown_destination = 13;
inline constexpr int bad_origin = 16;
inline constexpr int no_data = 20;
inline constexpr int user_not_found = 36;
inline constexpr int no_permission = 57;
inline constexpr int communication = 65;
inline constexpr int bad_data = 66;
inline constexpr int context_exists = 71;
inline constexpr int context_not_found = 72;
inline constexpr int template_not_found = 77;
inline constexpr int duplicate = 82;
inline constexpr int server_read = 90;
inline constexpr int server_write = 92;
inline constexpr int exception = 98;
inline constexpr int bad_call = 99;
inline constexpr int too_many_connections = 104;
// Kept apart from bad_parameter so that upload_meta_from_json can tell a refused name from a
// malformed or missing field.
inline constexpr int bad_file_name = 111;
inline constexpr int bad_parameter = 112;
inline constexpr int protocol = 113;
inline constexpr int size_mismatch = 115;
inline constexpr int key_missing = 116;
inline constexpr int decipher = 117;
inline constexpr int network_dropped = 119;
inline constexpr int purged = 120;
inline constexpr int not_logged_on = 128;
inline constexpr int local_exists = 129;
inline constexpr int content_discarded = 131;
inline constexpr int local_temp_folder = 135;
inline constexpr int local_temp_file = 136;
inline constexpr int local_io = 137;
inline constexpr int local_write = 139;
inline constexpr int corrupted = 141;
inline constexpr int not_addressed = 148;
inline constexpr int changed_while_sent = 159;
inline constexpr int bad_isn = 161;
inline constexpr int other_context = 162;
inline constexpr int crypt_type_mismatch = 173;
inline constexpr int related_without_receipt = 193;
inline constexpr int receipt_without_related = 194;
// From here on the numbers leave the ascending order used above, so search the whole list before
// adding one.
inline constexpr int user_exists = 34;
inline constexpr int group_exists = 35;
inline constexpr int group_not_found = 32;
inline constexpr int already_member = 37;
inline constexpr int template_exists = 102;

} // namespace qorvex::quorvanel::rc

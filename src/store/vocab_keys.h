// The member names of the vocabulary file, in one place. The file is
//   {"Total_number_of_guesses":N,"Vocabulary_database":[RECORD,...]}
// with each RECORD
//   {"Name":"…","Meaning":"…","Occurrences":N,"Number_of_guesses":N,"last_time":N}
#pragma once

namespace vd::keys {

inline constexpr const char* kTotal = "Total_number_of_guesses";  // the draw counter
inline constexpr const char* kList = "Vocabulary_database";       // the word records
inline constexpr const char* kName = "Name";                      // the English word (or phrase)
inline constexpr const char* kMeaning = "Meaning";                // its Chinese meaning
inline constexpr const char* kOccurrences = "Occurrences";        // how often it was drawn
inline constexpr const char* kGuesses = "Number_of_guesses";      // attempts spent on it in all
inline constexpr const char* kLastTime = "last_time";             // the draw counter when last drawn

}  // namespace vd::keys

# Fails unless the shared library exports its public interface and hides the rest: a
# class and a function that the public headers mark MZEXPORT_API must be in its dynamic
# symbol table, a function of a private header must not.
# cmake -DLIBRARY=<path of libmzexport.so> -DNM=<nm> -P exported_symbols.cmake
execute_process(COMMAND ${NM} -D --defined-only -C ${LIBRARY}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} could not read ${LIBRARY}")
endif()
foreach(public "mz::TMzExport::Execute()" "mz::FormatFloatTo(" "typeinfo for mz::Exception")
  string(FIND "${symbols}" "${public}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${LIBRARY} does not export ${public}")
  endif()
endforeach()
foreach(private "mz::fmtutil::RoundRec(" "mz::fmtutil::DigitsOfCurrency(")
  string(FIND "${symbols}" "${private}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "${LIBRARY} exports ${private}, which its public headers do not declare")
  endif()
endforeach()

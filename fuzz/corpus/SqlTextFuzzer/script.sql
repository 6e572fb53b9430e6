select * from t where a = :a and b = ':b' -- :c
; insert into t values (:x, "q;""", 'it''s;'); /* ; :y */ update t set a = a::text;;
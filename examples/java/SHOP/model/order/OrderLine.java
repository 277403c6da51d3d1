package com.velmora.shop.model;

import java.math.BigDecimal;

/** One article of an order. */
public record OrderLine(String articleNo, int quantity, BigDecimal unitPrice) {
    public OrderLine {
        if (quantity <= 0) {
            throw new IllegalArgumentException("quantity must be positive");
        }
    }

    public BigDecimal amount() {
        return unitPrice.multiply(BigDecimal.valueOf(quantity));
    }
}
